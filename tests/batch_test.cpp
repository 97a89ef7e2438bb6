// dishpoint's batches as spreadsheets write them: fields split as RFC 4180
// has it, columns found by a header's names or --columns, every line a
// record, bad ones with their error in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/program.h"
#include "dishpoint/run/batch_reader.h"
#include "fake_console.h"
#include "sanitized.h"

namespace {

using lookangle::csv_field;
using lookangle::quoted_field;
using lookangle::dish::BatchReader;
using lookangle::dish::Separator;
using lookangle::dish::split_batch_fields;
using Fields = std::vector<std::string>;

// One line to split and what must come of it. The fields are compared only when error is empty, so
// a row that expects an error leaves them as {}.
struct SplitCase {
  std::string_view line;
  Separator separator;
  Fields fields;
  std::string error;
};

// The fields as RFC 4180 reads them (quotes, "" within), blanks around a
// field not part of it; blanks-or-a-comma as a hand-written file has them.
TEST(BatchFields, SplitAsSpreadsheetsAndHandsWriteThem) {
  // Columns in the messages count from 1 and point at where the field should start: in "0,,0" the
  // second comma stands at column 3, and in "0,1," the missing last field is at column 5, one past
  // the end. Empty fields are an error only in the blanks rows; with a comma or semicolon they are
  // kept, a trailing separator giving one more "".
  const SplitCase cases[] = {
      {R"("ASTRA 2E" 0:7:12W 51:30N)", Separator::blanks, {"ASTRA 2E", "0:7:12W", "51:30N"}, ""},
      {"19.2E, 0:7:12W ,51:30N", Separator::blanks, {"19.2E", "0:7:12W", "51:30N"}, ""},
      {"0,,0", Separator::blanks, {}, "an empty field at column 3"},
      {"0,1,", Separator::blanks, {}, "an empty field at column 5"},
      {R"(a,"b, ""c""",,d)", Separator::comma, {"a", R"(b, "c")", "", "d"}, ""},
      {R"( a ; "b;c" ;51,5N;)", Separator::semicolon, {"a", "b;c", "51,5N", ""}, ""},
      {"a b\t c\t\"d\te\"", Separator::tab, {"a b", "c", "d\te"}, ""},
      {R"(x,"open)", Separator::comma, {}, "a quote at column 3 that does not end"},
      {R"("a"b,c)", Separator::comma, {}, R"(unexpected "b" after a quoted field at column 4)"},
      {"   # a comment", Separator::comma, {}, ""},
  };
  for (const auto& c : cases) {
    const auto split = split_batch_fields(c.line, c.separator);
    EXPECT_EQ(split.error, c.error) << c.line;
    // A line that fails to split promises nothing about its fields, so they are left unchecked.
    if (c.error.empty()) {
      EXPECT_EQ(split.fields, c.fields) << c.line;
    }
  }
  // Blank and comment lines come back marked skip, which callers must tell apart from an error and
  // from a record with no fields.
  EXPECT_TRUE(split_batch_fields("  ", Separator::comma).skip);
  EXPECT_TRUE(split_batch_fields("# x", Separator::blanks).skip);
}

TEST(BatchReaderColumns, AHeaderNamesTheColumnsInAnyOrderAndCase) {
  // With no separator and no columns given, both have to come from the first line that is neither
  // blank nor a comment. The last list holds names that a carried column may not take.
  BatchReader reader(std::nullopt, {}, {"time"});
  EXPECT_TRUE(reader.read("# customers").skip);
  // A comment ahead of the header must not be taken for it, nor make the reader settle on the
  // default columns.
  EXPECT_FALSE(reader.columns_known());
  EXPECT_TRUE(reader.read(R"(ID;Latitude;"SATELLITE";longitude;Height;Address)").skip);
  EXPECT_EQ(reader.header_error(), "");
  // Columns the reader does not use itself are carried, spelled as the header spells them and in
  // its order. Height is recognised, so it is not among them.
  EXPECT_EQ(reader.carried(), (Fields{"ID", "Address"}));
  // ";" separates the columns: the decimal commas are points.
  const auto entry = reader.read(R"(C-1;51,5N;19,2E;0,12W;35,5;"1 High St; London")");
  EXPECT_EQ(entry.error, "");
  EXPECT_EQ(entry.satellite, "19.2E");
  EXPECT_EQ(entry.longitude, "0.12W");
  EXPECT_EQ(entry.latitude, "51.5N");
  EXPECT_EQ(entry.height, "35.5");
  EXPECT_EQ(entry.carried, (Fields{"C-1", "1 High St; London"}));
  // A satellite's name keeps its commas.
  EXPECT_EQ(reader.read("C-2;1N;SAT, THE FIRST;1E;;x").satellite, "SAT, THE FIRST");
  // The carried list keeps one entry for each carried column even on a short line: the ID was
  // read, the missing Address becomes "". Without that, a bad line's output row would have fewer
  // columns than its header.
  const auto short_line = reader.read("C-3;51N;19.2E");
  EXPECT_EQ(short_line.error, "expected 6 fields, as the header names them, found 3");
  EXPECT_EQ(short_line.carried, (Fields{"C-3", ""}));
  // Here the count is right, six fields with the last two empty, so the check goes on to the
  // contents and names the latitude, the second column.
  EXPECT_EQ(reader.read("C-4;;19.2E;0;;").error, "an empty latitude");
}

// The header shows the separator: a ";" outside quotes, else a tab, else a
// comma, else blanks. A blank inside a name does not make a comma or tab
// header one of blanks, nor does a ";" inside a quoted name make it one of
// semicolons.
TEST(BatchReaderColumns, TheHeaderShowsItsSeparatorWhateverItsNamesHold) {
  // A header, a data line under it, and the names and values expected to be carried. Each case
  // holds the same satellite and place, so the other expectations are shared by the loop.
  struct Case {
    const char* header;
    const char* line;
    Fields carried_names;
    Fields carried;
  };
  const Case cases[] = {
      {"Customer ID,satellite,longitude,latitude",
       "C 1,19.2E,0:7:12W,51:30N",
       {"Customer ID"},
       {"C 1"}},
      {"satellite,longitude,latitude,Street address",
       "19.2E,0:7:12W,51:30N,1 High St",
       {"Street address"},
       {"1 High St"}},
      {R"("id;ref",satellite,longitude,latitude)",
       R"("C;1",19.2E,0:7:12W,51:30N)",
       {"id;ref"},
       {"C;1"}},
      {"Customer ID\tsatellite\tlongitude\tlatitude",
       "C 1\t19.2E\t0:7:12W\t51:30N",
       {"Customer ID"},
       {"C 1"}},
      {"\"id;ref\"\tsatellite\tlongitude\tlatitude",
       "C;1\t19.2E\t0:7:12W\t51:30N",
       {"id;ref"},
       {"C;1"}},
      {R"(id;"sat, the name";satellite;longitude;latitude)",
       "C-1;x, y;19.2E;0:7:12W;51:30N",
       {"id", "sat, the name"},
       {"C-1", "x, y"}},
  };
  for (const Case& c : cases) {
    // A reader keeps the columns and separator it has settled on, so each header needs a fresh
    // one.
    BatchReader reader(std::nullopt, {}, {});
    EXPECT_TRUE(reader.read(c.header).skip) << c.header;
    EXPECT_EQ(reader.header_error(), "") << c.header;
    EXPECT_EQ(reader.carried(), c.carried_names) << c.header;
    // A wrongly guessed separator shows here: split at blanks, "C 1,19.2E,0:7:12W,51:30N" would
    // give five fields in place of four.
    const auto entry = reader.read(c.line);
    EXPECT_EQ(entry.error, "") << c.header;
    EXPECT_EQ(entry.satellite, "19.2E") << c.header;
    EXPECT_EQ(entry.longitude, "0:7:12W") << c.header;
    EXPECT_EQ(entry.latitude, "51:30N") << c.header;
    EXPECT_EQ(entry.carried, c.carried) << c.header;
  }
}

// A first line that names no columns is data already: it is returned as an entry and fixes the
// default order. In the second line blanks and commas both split, so "19,2E 0:7:12W 51:30N"
// becomes 19, 2E, 0:7:12W and 51:30N, four fields where three are expected.
TEST(BatchReaderColumns, WithoutAHeaderTheColumnsAreSatelliteLongitudeLatitude) {
  BatchReader reader(std::nullopt, {}, {});
  const auto entry = reader.read("19.2E 0:7:12W 51:30N");
  EXPECT_TRUE(reader.columns_known());
  EXPECT_EQ(entry.latitude, "51:30N");
  EXPECT_TRUE(reader.carried().empty());
  // Elsewhere than in a ";" file a decimal comma splits a field: the
  // message says to write a point.
  EXPECT_EQ(reader.read("19,2E 0:7:12W 51:30N").error,
            "expected 3 fields, SATELLITE LONGITUDE LATITUDE, found 4 (a comma between digits "
            "at column 3: write decimals with a point, or give --separator=';' for a file that "
            "writes them with a comma)");
}

TEST(BatchReaderColumns, ColumnsAndSeparatorGivenOnTheCommandLine) {
  // Columns given here are checked and settled by the constructor, so columns_known holds before
  // any line is read and no line is looked at as a header.
  BatchReader reader(Separator::tab, {"satellite", "id", "longitude", "latitude"}, {});
  EXPECT_EQ(reader.columns_error(), "");
  EXPECT_TRUE(reader.columns_known());
  const auto entry =
      reader.read("19.2E\tsatellite\t0:7:12W\t51:30N");  // no header, whatever it says
  EXPECT_EQ(entry.error, "");
  // The word "satellite" stands in the id column, so it is carried as a plain value.
  EXPECT_EQ(entry.carried, (Fields{"satellite"}));
  EXPECT_EQ(entry.latitude, "51:30N");
  EXPECT_EQ(reader.read("19.2E\tx\t51,5N\t0").longitude, "51,5N") << "decimal commas only with ;";
}

// Names as --columns would give them, and the whole message expected.
struct HeaderCase {
  std::vector<std::string> names;
  std::string error;
};

TEST(BatchReaderColumns, ColumnsThatCannotBeUsedAreRefused) {
  const HeaderCase cases[] = {
      {{"satellite", "longitude", "id"},
       "--columns names no latitude column: it looked for latitude or lat, and found satellite, "
       "longitude, id (or give a place column: place, city or town)"},
      {{"id", "longitude", "latitude"},
       "--columns names no satellite column: it looked for satellite or sat, and found id, "
       "longitude, latitude (or name the satellite: dishpoint --batch 28.2E)"},
      {{"satellite", "longitude", "latitude", "Longitude"},
       R"(--columns: "longitude" and "Longitude" name one column twice, 2 and 4)"},
      {{"satellite", "lon", "latitude", "LNG"},
       R"(--columns: "lon" and "LNG" name one column twice, 2 and 4)"},
      {{"satellite", "longitude", "latitude", ""},
       R"(--columns: column 4 has no name (name it, as "id"))"},
      {{"satellite", "longitude", "latitude", "Elevation"},
       R"(--columns: column "Elevation" has the name of one of the output's own fields (rename it))"},
  };
  for (const auto& c : cases) {
    // The reader is const and reads nothing: a bad list is known from construction alone. The
    // reserved name is "elevation" and the column "Elevation", so the comparison ignores case, as
    // it does for "longitude" and "Longitude". Two different names for one column, "lon" and
    // "LNG", clash as well.
    const BatchReader reader(std::nullopt, c.names, {"elevation"});
    EXPECT_EQ(reader.columns_error(), c.error);
  }
  BatchReader header(std::nullopt, {}, {});
  // The same check on a header read from the input is reported by header_error, with "the header"
  // as its source in the message. Blanks around a name are dropped, so " x " is listed as x.
  header.read("satellite, x ,Lat");
  EXPECT_EQ(header.header_error(),
            "the header names no longitude column: it looked for longitude, lon, lng or long, and "
            "found satellite, x, Lat (or give a place column: place, city or town)");
  // The names sheets write, in any case and with blanks about them; a place
  // stands for the coordinates; the operand for the satellite.
  BatchReader sheet(std::nullopt, {}, {}, true);
  // The last constructor argument says that the satellite is given elsewhere, so a header without
  // a satellite column passes and each entry's satellite stays empty.
  EXPECT_TRUE(sheet.read(" LNG ;Latitude; ALT ;Town;id").skip);
  EXPECT_EQ(sheet.header_error(), "");
  const auto row = sheet.read("6,9603;50,9375;12,5;;K1");
  EXPECT_EQ(row.error, "");
  EXPECT_EQ(row.satellite, "");
  EXPECT_EQ(row.longitude, "6.9603");
  EXPECT_EQ(row.latitude, "50.9375");
  EXPECT_EQ(row.height, "12.5");
  EXPECT_EQ(row.place, "");
  // With both coordinates empty the place alone is enough. The first row is the reverse:
  // coordinates given and the town left empty.
  const auto by_place = sheet.read(";;;Köln;K2");
  EXPECT_EQ(by_place.error, "");
  EXPECT_EQ(by_place.place, "Köln");
  EXPECT_EQ(sheet.read(";50;;Köln;K3").error, "an empty longitude (and no place)");
  BatchReader places(std::nullopt, {}, {}, true);
  // A place column can replace the longitude and latitude columns altogether, not just their
  // values on one line.
  places.read("city,id");
  EXPECT_EQ(places.header_error(), "");
}

// What one run leaves behind. In these tests the status is 0 when every line could be computed, 1
// when a line or the header failed, and 2 when the command line was refused.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the program on a fake console with input as its standard input. Its own options go in front
// of the caller's, and the fixed time keeps the output the same from run to run.
Outcome batch(const std::string& input, std::vector<std::string_view> args) {
  FakeConsole console;
  console.input = input;
  args.insert(args.begin(), {"-b", "-t", "2026-12-24T12:00Z"});
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

// The CSV header's names, in order.
Fields names(std::string_view line) {
  Fields found;
  // The test is <= so that a trailing comma still yields a last empty name: "a," gives "a" and "".
  // Quotes are not understood, so this suits only a line whose names hold no commas.
  for (std::size_t at = 0; at <= line.size();) {
    // At the last name find returns npos; cut down to the line's size, it makes the next start
    // size + 1, which ends the loop.
    const auto end = std::min(line.find(',', at), line.size());
    found.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

// Three customers in, three records out, each with its id and address and
// line, the bad one with its error in place of the look.
TEST(BatchRecords, EveryLineOfDataGivesARecordWithItsLineAndCarriedColumns) {
  const std::string input =
      "id,satellite,longitude,latitude,address\n"
      "C-1,19.2E,0:7:12W,51:30N,\"10 Downing St, London\"\n"
      "C-2,19.2E,0:7:12X,51:30N,\"Say \"\"hello\"\"\"\n"
      "\n"
      "C-3,13E,12.5E,41.9N,Rome\n";
  const auto csv = batch(input, {});
  // One bad line makes the status 1 but does not stop the batch: the line after it is still
  // computed.
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.err,
            "dishpoint: line 3: observer longitude \"0:7:12X\": unexpected \"X\" at column 7\n");
  std::vector<std::string> rows;
  // Each step moves past a newline, so this needs every row, the last one too, to end in one, and
  // no field to hold one.
  for (std::size_t at = 0; at < csv.out.size();) {
    const auto end = csv.out.find('\n', at);
    rows.push_back(csv.out.substr(at, end - at));
    at = end + 1;
  }
  // Rows are indexed below, so a wrong count has to end the test here. The size check on the
  // header likewise guards end() - 4 and size() - 5.
  ASSERT_EQ(rows.size(), 4U) << csv.out;
  const Fields header = names(rows[0]);
  ASSERT_GE(header.size(), 5U);
  // The look's own columns come first, then line and error, then the carried ones in the input's
  // order.
  EXPECT_EQ(Fields(header.end() - 4, header.end()), (Fields{"line", "error", "id", "address"}));
  EXPECT_EQ(header[0], "satellite");
  // Angles come out as decimal degrees, east and north positive, latitude before longitude:
  // 0:7:12W is -(7/60 + 12/3600) = -0.12, and 51:30N is 51.5.
  EXPECT_TRUE(rows[1].starts_with("19.2,51.5,-0.12,0,28.355"));
  EXPECT_TRUE(rows[1].ends_with(",2,,C-1,\"10 Downing St, London\"")) << rows[1];
  // The bad line's row: the look's columns empty, then its line and error.
  EXPECT_EQ(rows[2], std::string(header.size() - 5, ',') +
                         ",3,\"observer longitude \"\"0:7:12X\"\": unexpected \"\"X\"\" at column "
                         "7\",C-2,\"Say \"\"hello\"\"\"");
  EXPECT_TRUE(rows[3].starts_with("13,41.9,12.5,0,")) << rows[3];
  EXPECT_TRUE(rows[3].ends_with(",5,,C-3,Rome")) << rows[3];

  // In JSON the line and the carried columns lead the object, ahead of the look. A bad line's
  // object closes right after its error, and quotes are escaped with a backslash where CSV doubles
  // them.
  const auto json = batch(input, {"-f", "json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(json.out.starts_with(
      R"({"line":2,"id":"C-1","address":"10 Downing St, London","satellite":{"longitude":19.2},)"))
      << json.out;
  EXPECT_NE(json.out.find(R"({"line":3,"id":"C-2","address":"Say \"hello\"","error":)"
                          R"("observer longitude \"0:7:12X\": unexpected \"X\" at column 7"})"
                          "\n"),
            std::string::npos)
      << json.out;
  const auto text = batch(input, {"-f", "text"});
  EXPECT_TRUE(
      text.out.starts_with("Line:             2\n"
                           "id:               C-1\n"
                           "address:          10 Downing St, London\n"
                           "Satellite:        19.20°E\n"))
      << text.out;
}

// A look of no rows (a year without Sun outages: here the satellite is
// below the horizon) adds none, and the next line's rows follow.
TEST(BatchRecords, ALookWithoutRowsAddsNone) {
  const auto csv = batch("151.234E 140.9579W 81.1366N\n19.2E 0:7:12W 51:30N\n",
                         {"--beamwidth=0.9", "--sun-outage"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.err, "");
  std::size_t rows = 0;
  // Starts behind the header row. One line of input may give many rows, and each must repeat the
  // place it belongs to and its line number.
  for (std::size_t at = csv.out.find('\n') + 1; at < csv.out.size(); ++rows) {
    const auto end = csv.out.find('\n', at);
    EXPECT_TRUE(csv.out.substr(at, end - at).starts_with("19.2,51.5,-0.12,0,,0.9,"));
    EXPECT_TRUE(csv.out.substr(at, end - at).ends_with(",2,")) << csv.out.substr(at, end - at);
    at = end + 1;
  }
  EXPECT_GT(rows, 5U) << csv.out;
}

TEST(BatchRecords, AHeightColumnGivesEachLineItsOwnHeight) {
  // The three data lines try a height of their own, an empty one, which falls back to the 20 given
  // by -H, and one that is not a number, which fails that line alone.
  const auto csv = batch(
      "satellite;longitude;latitude;height\n19.2E;0:7:12W;51:30N;1234,5\n"
      "19.2E;0:7:12W;51:30N;\n19.2E;0:7:12W;51:30N;high\n",
      {"-H", "20"});
  EXPECT_EQ(csv.status, 1);
  // A ";" sheet comes back as one, its numbers with decimal commas.
  EXPECT_NE(csv.out.find("\n19,2;51,5;-0,12;1234,5;"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\n19,2;51,5;-0,12;20;"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.err, "dishpoint: line 4: height \"high\": not a number of metres\n");
}

TEST(BatchRecords, AHeaderThatCannotBeReadEndsTheBatchAndBadColumnsAreAUsageError) {
  // The whole error output is compared, so the data line after the bad header must bring no
  // message of its own.
  const auto bad_header = batch("satellite,longitude\n19.2E,0\n", {});
  EXPECT_EQ(bad_header.status, 1);
  EXPECT_EQ(
      bad_header.err,
      "dishpoint: line 1: the header names no latitude column: it looked for latitude or lat, "
      "and found satellite, longitude (or give a place column: place, city or town)\n");
  // The input is empty: a reserved name in --columns is refused from the command line alone, with
  // status 2 where a bad header in the input gives 1.
  const auto clash = batch("", {"--columns=satellite,longitude,latitude,time"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_TRUE(
      clash.err.starts_with("dishpoint: --columns: column \"time\" has the name of one of "
                            "the output's own fields (rename it)\n"))
      << clash.err;
  const auto separator = batch("", {"--separator=|"});
  EXPECT_EQ(separator.status, 2);
  EXPECT_TRUE(separator.err.starts_with("dishpoint: --separator \"|\": not one of ',', ';', tab\n"))
      << separator.err;
}

TEST(BatchRecords, ColumnsSeparatorAndJobsWithoutABatchAreUsageErrors) {
  for (const auto& [option, message] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"--columns=satellite,longitude,latitude",
            " reads the lines of a batch: give --batch\n"},
           {"--separator=;", " reads the lines of a batch: give --batch\n"},
           {"--jobs=4", "--jobs computes the lines of a batch at once: give --batch\n"}}) {
    // The batch helper would add -b, so the program is run directly here, with a satellite and
    // place that would otherwise be a plain look.
    FakeConsole console;
    const std::vector<std::string_view> args{option, "19.2E", "0:7:12W", "51:30N"};
    EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 2) << option;
    // A usage error must leave standard output empty, so that nothing reading it takes a message
    // for a result.
    EXPECT_EQ(console.output, "");
    EXPECT_NE(console.errors.find(message), std::string::npos) << console.errors;
  }
}

TEST(BatchRecords, JobsIsAWholeNumberOfThreads) {
  // A number too large, such as 99999999999, is told apart from text that is no whole number. 1025
  // is the first value past the upper limit.
  for (const auto& [value, message] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"--jobs=x", "--jobs \"x\": not a whole number of threads (0 for one a processor)\n"},
           {"--jobs=2.5",
            "--jobs \"2.5\": not a whole number of threads (0 for one a processor)\n"},
           {"--jobs=-1", "--jobs \"-1\": not a whole number of threads (0 for one a processor)\n"},
           {"--jobs=", "--jobs \"\": not a whole number of threads (0 for one a processor)\n"},
           {"--jobs=1025", "--jobs \"1025\": outside 0 to 1024\n"},
           {"--jobs=99999999999", "--jobs \"99999999999\": outside 0 to 1024\n"}}) {
    const auto result = batch("19.2E 0:7:12W 51:30N\n", {value});
    EXPECT_EQ(result.status, 2) << value;
    EXPECT_TRUE(result.err.starts_with("dishpoint: " + std::string(message))) << result.err;
  }
  // A console without threads (the page's, this fake one) computes in one
  // job whatever --jobs asks, with the same records.
  const auto one = batch("19.2E 0:7:12W 51:30N\nbad\n13E 10E 45N\n", {});
  for (const std::string_view jobs : {"--jobs=0", "--jobs=8", "-j2"}) {
    const auto many = batch("19.2E 0:7:12W 51:30N\nbad\n13E 10E 45N\n", {jobs});
    EXPECT_EQ(many.out, one.out) << jobs;
    EXPECT_EQ(many.err, one.err) << jobs;
    EXPECT_EQ(many.status, one.status) << jobs;
  }
}

using test_build::kSanitized;

// A batch in several jobs writes what one job writes, line for line: the
// records, the messages between them, the status; and it hands standard
// output over, and finds a failed write or a failed read, at the same lines
// (here with the input read in small pieces, so that a read of the console
// falls between many lines).
TEST(BatchRecords, JobsWriteWhatOneJobWrites) {
  std::string lines = "# customers\nsatellite,longitude,latitude,id\n";
  // The input is kept shorter when kSanitized is set, because the loops below run the whole batch
  // 144 times: 3 formats, 3 piece sizes, 4 pairs of failures, and 4 job counts for each.
  for (int i = 0; i < (kSanitized ? 100 : 300); ++i) {
    const std::string n = std::to_string(i);
    // Bad lines are scattered among good ones, with one almost at the start, so that messages have
    // to be written in their place between records that may be computed at the same time.
    if (i % 37 == 5 || i == 1) {
      lines += "12X,";
      lines += n;
      lines += "E,10N,bad-";
      lines += n;
      lines += '\n';
    } else if (i % 53 == 7) {
      // Adds two lines that give no record, so line numbers run ahead of the count of records and
      // cannot be worked out from it.
      lines += "\n# a comment\n";
    } else if (i % 97 == 11) {
      // One line far longer than a small piece: with pieces of 700 bytes it is spread over at
      // least eight reads.
      lines += std::string(5000, 'x') + "\n";
    } else {
      // Every good line differs from the others, so a record out of its place shows. For i = 70
      // the line is "70E,10.70E,70N,c-70".
      lines += std::to_string(i % 90);
      lines += "E,";
      lines += std::to_string(i % 60);
      lines += '.';
      lines += n;
      lines += "E,";
      lines += std::to_string(i % 80);
      lines += "N,c-";
      lines += n;
      lines += '\n';
    }
  }
  const auto run = [&lines](unsigned jobs, std::string_view format, std::size_t chunk,
                            int output_failure, int read_failure) {
    FakeConsole console;
    console.input = lines;
    console.chunk = chunk;
    console.output_failure = output_failure;
    console.read_failure = read_failure;
    // The fake console has to offer threads, otherwise every job count would compute in one job
    // and the comparison would prove nothing.
    console.threads = 4;
    // The arguments are views, so this string needs a name that lives until the run is over; a
    // temporary would leave its view dangling.
    const std::string jobs_option = "--jobs=" + std::to_string(jobs);
    const std::vector<std::string_view> args{"-b", "-t",   "2026-12-24T12:00Z",
                                             "-f", format, jobs_option};
    const int status = lookangle::dish::run_dishpoint(console, args);
    return Outcome{status, console.output, console.errors};
  };
  for (const std::string_view format : {"csv", "json", "text"}) {
    // The largest piece holds the whole input at once, 700 bytes hold a number of ordinary lines,
    // and 7 bytes less than one record.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{700}, std::size_t{7}}) {
      // Each pair is the error number for a failed write and for a failed read, 0 for none. With
      // both set, the two ways of running must also agree on which failure comes to light and
      // when.
      for (const auto& [output_failure, read_failure] :
           std::vector<std::pair<int, int>>{{0, 0}, {EBADF, 0}, {0, EIO}, {ENOSPC, EIO}}) {
        const Outcome one = run(1, format, chunk, output_failure, read_failure);
        // The bad lines alone make this 1, even in the runs where no read or write fails.
        EXPECT_EQ(one.status, 1);
        // 0 asks for one job a processor.
        for (const unsigned jobs : {2U, 3U, 0U}) {
          const Outcome many = run(jobs, format, chunk, output_failure, read_failure);
          const std::string what = std::string(format) + ", pieces of " + std::to_string(chunk) +
                                   ", " + std::to_string(jobs) + " jobs, write failure " +
                                   std::to_string(output_failure) + ", read failure " +
                                   std::to_string(read_failure);
          EXPECT_EQ(many.status, one.status) << what;
          EXPECT_EQ(many.out, one.out) << what;
          EXPECT_EQ(many.err, one.err) << what;
        }
      }
    }
  }
}

TEST(BatchRecords, AnEmptyBatchStillHasItsHeader) {
  // No line ever settles the columns here, yet a CSV reader still gets a header row. With no
  // carried columns it ends at error.
  const auto csv = batch("# nothing yet\n", {});
  EXPECT_EQ(csv.status, 0);
  EXPECT_TRUE(csv.out.ends_with(",line,error\n")) << csv.out;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1);
}

}  // namespace

namespace {

// A run of a batch of `input` with `options`, the horizon profile h.txt at hand.
Outcome batch_with(const std::string& input, const std::vector<std::string_view>& options,
                   std::string_view format) {
  FakeConsole console;
  console.input = input;
  // Held by the fake console, so --horizon=h.txt finds it without touching the disk.
  console.files["h.txt"] = "0 5\n90 10\n180 20\n270 10\n";
  std::vector<std::string_view> args{"-b", "-t", "2026-12-24T12:00Z", "-f", format};
  args.insert(args.end(), options.begin(), options.end());
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

// The keys of a JSON object's own level in each line (not those of the objects within).
Fields json_keys(std::string_view text) {
  Fields keys;
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  std::string current;
  char before = '\0';  // the last structural character
  for (const char c : text) {
    if (in_string) {
      // The backslash and the character after it are both left out of current. What matters is
      // that an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        // A string is a key when it follows an opening brace or a comma; after a colon it is a
        // value. In {"id":"C-1","satellite":{"longitude":19.2}} this takes id and satellite,
        // passes over C-1, and leaves out longitude because the depth is 2 there.
        if (depth == 1 && (before == '{' || before == ',')) {
          keys.push_back(current);
        }
        before = '"';
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      before = c;
      // Arrays count as a level too, so strings listed in an array after a comma are not mistaken
      // for keys.
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      before = c;
    } else if (c == ',' || c == ':') {
      before = c;
    }
  }
  return keys;
}

// The labels of the text form: "Elevation:" at a line's start, its value in column 19.
Fields text_labels(std::string_view text) {
  Fields labels;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    const std::size_t colon = line.find(": ");
    // Index 18 is column 19. A sentence such as "Note: see below" has its text at index 6 and is
    // no label, and an indented line is passed over. A label with only blanks after it counts, as
    // npos is greater than 18.
    if (!line.empty() && line[0] != ' ' && colon != std::string_view::npos &&
        line.find_first_not_of(' ', colon + 1) >= 18) {
      labels.emplace_back(line.substr(0, colon));
    }
    at = end + 1;
  }
  return labels;
}

}  // namespace

// Every layout's own fields, as its output shows them (the keys of a JSON
// record, the CSV header's columns, the text form's labels): each one as a
// carried column is refused in every format, as a user's column that the
// output would hide or shadow.
TEST(BatchRecords, EveryFieldOfEveryLayoutIsRefusedAsACarriedColumn) {
  // Each entry is a set of options that changes which fields the output has. Options that add a
  // field need an entry here, or its name goes untested.
  const std::vector<std::vector<std::string_view>> layouts{
      {},
      {"--local"},
      {"--offset=22"},
      {"--motor"},
      {"--also=13E", "--also=28.2E", "--focal=0.5"},
      {"--beamwidth=2", "--sun-outage"},
      {"--sun-bearing"},
      {"--track=1h"},
      {"--obstacle=10:2"},
      {"--horizon=h.txt"},
      {"--offset=22", "--motor", "--also=13E", "--local", "--obstacle=10:2", "--horizon=h.txt",
       "--beamwidth=2"},
      {"--eirp=50", "--frequency=11.778", "--dish=0.6", "--symbol-rate=27.5", "--modcod=8psk-2/3",
       "--rain-rate=30", "--polarisation=horizontal"},
      {"--eirp=50", "--frequency=11.778", "--symbol-rate=27.5", "--required-cn=7", "--rain-rate=30",
       "--polarisation=vertical", "--lnb=universal", "--motor"},
      {"--lnb=c-band", "--frequency=3.9"},
  };
  const std::string look = "satellite,longitude,latitude\n19.2E,0:7:12W,51:30N\n";
  for (const auto& options : layouts) {
    const std::string which =
        options.empty() ? std::string("no options") : std::string(options.front()) + "...";
    const Outcome csv = batch_with(look, options, "csv");
    const Outcome json = batch_with(look, options, "json");
    const Outcome text = batch_with(look, options, "text");
    // The names are gathered from these outputs, so a failed run must stop the test. No status is
    // negative, so a sum of 0 means that all three succeeded.
    ASSERT_EQ(csv.status + json.status + text.status, 0)
        << which << csv.err << json.err << text.err;
    Fields own = names(std::string_view(csv.out).substr(0, csv.out.find('\n')));
    // The three forms may name one field differently, so all their names are pooled. A name found
    // twice is merely tried twice.
    for (const Fields& more : {json_keys(json.out), text_labels(text.out)}) {
      own.insert(own.end(), more.begin(), more.end());
    }
    // Guards against a pass by default: if the names could not be picked out of the output, the
    // loop below would have little or nothing to check.
    ASSERT_GT(own.size(), 30U) << which;
    for (const std::string& name : own) {
      // The batch's own columns, which name what a line asks.
      std::string lower = name;
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which a byte outside ASCII can have as a plain char.
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // In a header these name the columns the batch reads itself, so they are never carried and
      // cannot meet this refusal.
      if (lower == "satellite" || lower == "longitude" || lower == "latitude" ||
          lower == "height") {
        continue;
      }
      // A name taken from one form is tried in all three: a label seen only in the text form must
      // be refused for CSV and JSON as well.
      for (const std::string_view format : {"csv", "json", "text"}) {
        // The header alone is enough, since the refusal comes before any data line. The name goes
        // through csv_field so that one holding a comma or a quote still reads as a single column.
        const Outcome refused =
            batch_with("satellite,longitude,latitude," + csv_field(name) + "\n", options, format);
        EXPECT_EQ(refused.status, 1) << which << " " << format << " " << name;
        EXPECT_NE(refused.err.find("column " + quoted_field(name) +
                                   " has the name of one of the output's own fields (rename it)"),
                  std::string::npos)
            << which << " " << format << " " << name << ": " << refused.err;
      }
    }
  }
}
