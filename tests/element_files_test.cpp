// The element-file reader on published sets (SGP4's verification TLEs, an
// OMM CSV as element services serve it), the same set in its three forms,
// the shipped samples, and entries broken in each way a file can break them.
#include "readers/element_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"
#include "sky/time.h"

namespace {

using lookangle::text_source;
using lookangle::sky::ElementDiagnostic;
using lookangle::sky::ElementFile;
using lookangle::sky::ElementFormat;
using lookangle::sky::ElementReading;
using lookangle::sky::ElementSet;
using lookangle::sky::ElementSummary;
using lookangle::sky::format_time;
using lookangle::sky::read_elements;

// The file is opened in binary so that CR LF and byte-order marks reach the reader as they are on
// disk. A file that cannot be opened fails the check without stopping the test: the function then
// returns an empty string, and the caller's own checks go on to fail on that.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ELEMENTS_TEST_DATA must be defined as the folder's path when this is compiled; names are joined
// to it with a slash, so the path needs none at its end.
std::string test_data(const std::string& name) {
  return read_file(std::string(ELEMENTS_TEST_DATA) + "/" + name);
}

// Every field but where the set was read.
void expect_same_set(const ElementSet& a, const ElementSet& b) {
  // The checks are EXPECT and not ASSERT, so one run lists every field that differs. Line and
  // source are left out because the same set stands on different lines in different files.
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.norad, b.norad);
  EXPECT_EQ(a.cospar, b.cospar);
  EXPECT_EQ(a.classification, b.classification);
  // Numbers are compared exactly, with no tolerance, so two forms must come out as the same
  // double. For the Vanguard set, the TLE's day fraction .20333880 times 86400 is 17568.47232 s,
  // which is the 04:52:48.472320 that the OMM forms write out.
  EXPECT_EQ(a.epoch.unix_seconds, b.epoch.unix_seconds);
  EXPECT_EQ(a.mean_motion, b.mean_motion);
  EXPECT_EQ(a.eccentricity, b.eccentricity);
  EXPECT_EQ(a.inclination, b.inclination);
  EXPECT_EQ(a.raan, b.raan);
  EXPECT_EQ(a.argument_of_perigee, b.argument_of_perigee);
  EXPECT_EQ(a.mean_anomaly, b.mean_anomaly);
  EXPECT_EQ(a.bstar, b.bstar);
  EXPECT_EQ(a.mean_motion_dot, b.mean_motion_dot);
  EXPECT_EQ(a.mean_motion_ddot, b.mean_motion_ddot);
  EXPECT_EQ(a.element_set_number, b.element_set_number);
  EXPECT_EQ(a.revolution_number, b.revolution_number);
}

constexpr std::string_view kIss =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";

// The set count and the problem count must add up to the 33 entries that load when checksums are
// ignored: an entry with a wrong checksum is a problem and gives no set.
TEST(TleFile, SgpVerificationSetsAsPublished) {
  const ElementFile file = read_elements(test_data("SGP4-VER.TLE"), "SGP4-VER.TLE");
  EXPECT_EQ(file.format, ElementFormat::tle);
  EXPECT_EQ(file.refused, "");
  // ASSERT here and on the problems below, since the indexed reads that follow would run past the
  // end of a shorter vector.
  ASSERT_EQ(file.sets.size(), 30U);
  // The three error cases were edited by hand after their checksums.
  ASSERT_EQ(file.problems.size(), 3U);
  EXPECT_EQ(file.problems[0].line, 100U);
  EXPECT_EQ(file.problems[0].what, "line 1's checksum is 2, not the 4 in column 69");
  EXPECT_EQ(file.problems[1].line, 103U);
  EXPECT_EQ(file.problems[2].line, 106U);

  // Day 179 of leap year 2000 is 27 June, as January to May hold 152 days. The fraction's
  // 67819.733568 s are 18:50:19.733568, which format_time rounds to .734.
  const ElementSet& first = file.sets[0];
  EXPECT_EQ(first.name, "");
  EXPECT_EQ(first.norad, 5U);
  EXPECT_EQ(first.cospar, "1958-002B");
  EXPECT_EQ(first.classification, 'U');
  EXPECT_EQ(format_time(first.epoch), "2000-06-27T18:50:19.734Z");
  // Day 179.78495062 of 2000: 0.78495062 days are 67819.733568 s.
  EXPECT_EQ(first.epoch.unix_seconds, 962131819.733568);
  EXPECT_EQ(first.mean_motion_dot, 0.00000023);
  EXPECT_EQ(first.mean_motion_ddot, 0.0);
  // The exponent fields of a TLE have an assumed decimal point before their digits: "28098-4" is
  // 0.28098e-4, and likewise the second derivative of sets[8] below is -0.30915e-6.
  EXPECT_EQ(first.bstar, 0.28098e-4);
  EXPECT_EQ(first.element_set_number, 475U);
  EXPECT_EQ(first.inclination, 34.2682);
  EXPECT_EQ(first.raan, 348.7242);
  EXPECT_EQ(first.eccentricity, 0.1859667);
  EXPECT_EQ(first.argument_of_perigee, 331.7664);
  EXPECT_EQ(first.mean_anomaly, 19.3264);
  EXPECT_EQ(first.mean_motion, 10.82419157);
  EXPECT_EQ(first.revolution_number, 41366U);
  ASSERT_NE(first.source, nullptr);
  // The source is held through a pointer, hence the null check before it is dereferenced.
  EXPECT_EQ(*first.source, "SGP4-VER.TLE");
  EXPECT_EQ(first.line, 3U);

  // No designator, blank ephemeris type; an epoch of 1980.
  const ElementSet& str3 = file.sets[6];
  EXPECT_EQ(str3.norad, 11801U);
  EXPECT_EQ(str3.cospar, "");
  EXPECT_EQ(str3.bstar, 0.14311e-1);
  EXPECT_EQ(str3.element_set_number, 1U);
  EXPECT_EQ(format_time(str3.epoch), "1980-08-17T07:06:40.137Z");
  // A negative second derivative, and 1994's epoch.
  EXPECT_EQ(file.sets[8].mean_motion_ddot, -0.30915e-6);
  EXPECT_EQ(file.sets[14].norad, 23333U);
  EXPECT_EQ(format_time(file.sets[14].epoch), "1994-11-01T11:59:59.999Z");
  EXPECT_EQ(file.sets[10].bstar, -0.13525e-3);
  // The piece letters of a designator can be more than one, so "AA" has to survive whole, with the
  // year widened to four digits and a hyphen put in.
  EXPECT_EQ(file.sets[26].cospar, "1985-108AA");

  // Read without checksums, as SGP4's verification needs, all 33 load.
  const ElementFile all = read_elements(test_data("SGP4-VER.TLE"), "SGP4-VER.TLE",
                                        ElementReading{.tle_checksums = false});
  EXPECT_EQ(all.sets.size(), 33U);
  EXPECT_TRUE(all.problems.empty());
}

TEST(TleFile, NameLinesAlpha5AndTheFileConventions) {
  // A byte-order mark, CR LF, a "0 " name line, blank and comment lines, a
  // name in UTF-8 with trailing blanks, and an Alpha-5 number.
  const std::string text =
      "\xEF\xBB\xBF# sets\r\n"
      "0 VANGUARD 1\r\n"
      "1 00005U 58002B   20287.20333880 -.00000016  00000+0 -22483-4 0  9997\r\n"
      "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\r\n"
      "\r\n"
      "T\xC3\x9CRKSAT 5A   \t \r\n"
      "1 A0000U 26904A   26354.25000000 -.00000267  00000+0  00000+0 0  9992\r\n"
      "2 A0000   0.0277  93.5121 0000981 160.3307 209.9980  1.00272157 22070\r\n"
      "1 Z9904U 26904A   26354.25000000 -.00000267  00000+0  00000+0 0  9994\r\n"
      "2 Z9904   0.0277  93.5121 0000981 160.3307 209.9980  1.00272157 22072\r\n";
  const ElementFile file = read_elements(text, "mixed.tle");
  // The text after << is evaluated only when the check fails, which is when there is a problem to
  // index.
  EXPECT_EQ(file.problems.size(), 0U) << file.problems[0].what;
  ASSERT_EQ(file.sets.size(), 3U);
  // The leading "0 " marks a name line and is not part of the name.
  EXPECT_EQ(file.sets[0].name, "VANGUARD 1");
  EXPECT_EQ(file.sets[0].line, 2U);
  EXPECT_EQ(file.sets[1].name, "T\xC3\x9CRKSAT 5A");
  // Alpha-5 reads the letter as the number's first two digits, A being 10: A0000 is 10 * 10000 + 0
  // = 100000.
  EXPECT_EQ(file.sets[1].norad, 100000U);
  EXPECT_EQ(file.sets[1].line, 6U);
  // The name belongs to the one set right after it; it must not carry over to the next pair of
  // lines.
  EXPECT_EQ(file.sets[2].name, "");
  EXPECT_EQ(file.sets[2].norad, 339904U);
  EXPECT_EQ(file.sets[2].line, 9U);
  EXPECT_EQ(file.sets[2].cospar, "2026-904A");
}

// `line` (a TLE line and its "\n") with `text` written from `column` on (from
// 1) and the checksum made right again, unless the edit is of column 69.
std::string edited(std::string line, std::size_t column, std::string_view text) {
  // As many characters are overwritten as are written, so the columns after the edit do not move.
  // The line must reach column 69 already, because the checksum below is stored there.
  line.replace(column - 1, text.size(), text);
  // The last column touched is column + size - 1: five characters from column 3 end at 7, and the
  // checksum is redone. An edit of column 69 itself keeps the character given, which is how a
  // wrong checksum is planted.
  if (column + text.size() - 1 < 69) {
    int sum = 0;
    for (std::size_t i = 0; i < 68; ++i) {
      // A TLE checksum adds the digits of the first 68 columns, counts each minus sign as 1 and
      // everything else as 0, and keeps the sum modulo 10.
      sum += line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : (line[i] == '-' ? 1 : 0);
    }
    line[68] = static_cast<char>('0' + sum % 10);
  }
  return line;
}

TEST(TleFile, EachBadEntryIsOneProblemAndTheRestLoad) {
  // An entry between two good sets: its name on line 4, line 1 on 5, line 2
  // on 6. A fault is told at the line that holds it (the elements' limits at
  // line 2, which holds the mean motion, eccentricity and inclination).
  struct Case {
    // The three parts are joined as they stand, so each brings its own newline, and an empty `two`
    // means that the line is absent.
    std::string name;
    std::string one;
    std::string two;
    const char* what;
    std::size_t line;
  };
  const std::string name = "ISS (ZARYA)\n";
  const std::string one = std::string(kIss.substr(12, 70));
  const std::string two = std::string(kIss.substr(82, 70));
  // Field edits go through edited() so that the checksum still agrees and the reader gets as far
  // as the field's own check. Each replacement fills exact columns: " 0.00000000" keeps its
  // leading blank to cover the 11 columns of the mean motion from 53 on, and ":" in column 26
  // turns 08264.51782528 into 08264.5:782528.
  for (const Case& c : {
           Case{name, one, edited(two, 69, "3"), "line 2's checksum is 7, not the 3 in column 69",
                6},
           Case{name, edited(one, 69, "x"), two,
                "line 1's checksum column 69 holds \"x\", not a digit", 5},
           Case{name, edited(one, 3, "25545"), two,
                "line 2's catalogue number 25544 differs from line 1's 25545", 6},
           Case{name, one, "", "a TLE line 1 without a line 2 after it", 5},
           Case{name, one.substr(0, 60).append("\n"), two, "line 1 has 60 columns, not 69", 5},
           Case{name, edited(one, 3, "I5544"), two,
                "line 1's catalogue number \"I5544\" is neither five digits nor Alpha-5 (a "
                "letter but I or O, then four digits)",
                5},
           Case{name, edited(one, 18, "0"), two,
                "line 1 has \"0\" in column 18, which is blank between fields", 5},
           Case{name, edited(one, 19, "07366"), two,
                "line 1's epoch day 366 is not a day of 2007 (1 to 365)", 5},
           Case{name, edited(one, 19, "08000"), two,
                "line 1's epoch day 0 is not a day of 2008 (1 to 366)", 5},
           Case{name, edited(one, 26, ":"), two,
                "line 1's epoch \"08264.5:782528\" is not YYDDD.DDDDDDDD", 5},
           Case{name, one, edited(two, 13, "x"), "line 2's inclination \"51.x416\" is not a number",
                6},
           Case{name, edited(one, 60, "x"), two,
                R"(line 1's BSTAR "-11606x4" is not of the form " 12345-6")", 5},
           Case{name, edited(one, 8, "3"), two, "line 1's classification \"3\" is not a letter", 5},
           Case{name, one, edited(two, 27, "00a6703"),
                "line 2's eccentricity \"00a6703\" is not seven digits", 6},
           Case{name, one, edited(two, 53, " 0.00000000"),
                "the mean motion 0 revolutions a day is not positive", 6},
           Case{name, one, edited(two, 9, "180.0001"),
                "the inclination 180.0001 degrees is not 0 to 180", 6},
           Case{name, two, "", "the name line \"ISS (ZARYA)\" has no TLE line 1 after it", 4},
       }) {
    std::string text(kIss);
    text.append(c.name).append(c.one).append(c.two).append(kIss);
    const ElementFile file = read_elements(text, "bad.tle");
    // Both good sets must load, the one before the bad entry and the one after it, which shows
    // that the reader finds its place again.
    EXPECT_EQ(file.sets.size(), 2U) << c.what;
    ASSERT_FALSE(file.problems.empty()) << c.what;
    EXPECT_EQ(file.problems[0].what, c.what);
    EXPECT_EQ(file.problems[0].line, c.line) << c.what;
  }
  // A line 2 alone after a name is two problems: the name's and the line's.
  const ElementFile orphan = read_elements(std::string(name).append(two), "orphan.tle");
  ASSERT_EQ(orphan.problems.size(), 2U);
  EXPECT_EQ(orphan.problems[1].what, "a TLE line 2 without a line 1 before it");
  EXPECT_EQ(orphan.problems[1].line, 2U);
  // The ISS set itself, Wikipedia's example of the format.
  const ElementFile iss = read_elements(kIss, "iss.tle");
  ASSERT_EQ(iss.sets.size(), 1U);
  EXPECT_EQ(iss.sets[0].bstar, -0.11606e-4);
  EXPECT_EQ(iss.sets[0].mean_motion_dot, -0.00002182);
  // The revolution number and the mean motion touch in the text: "15.72125391563537" is
  // 15.72125391 in columns 53 to 63, 56353 in 64 to 68, and the checksum 7.
  EXPECT_EQ(iss.sets[0].revolution_number, 56353U);
}

TEST(ElementFile, TheSameSetAsTleCsvAndJsonIsTheSame) {
  // The format is found for each of the three and checked first, so that agreement between them
  // means three different readings of the same set.
  const ElementFile tle = read_elements(test_data("sample_omm.tle"), "sample_omm.tle");
  const ElementFile csv = read_elements(test_data("sample_omm.csv"), "sample_omm.csv");
  const ElementFile json = read_elements(test_data("sample_omm.json"), "sample_omm.json");
  EXPECT_EQ(tle.format, ElementFormat::tle);
  EXPECT_EQ(csv.format, ElementFormat::omm_csv);
  EXPECT_EQ(json.format, ElementFormat::omm_json);
  ASSERT_EQ(tle.sets.size(), 1U);
  ASSERT_EQ(csv.sets.size(), 1U);
  ASSERT_EQ(json.sets.size(), 1U);
  const ElementSet& set = csv.sets[0];
  EXPECT_EQ(set.name, "VANGUARD 1");
  EXPECT_EQ(set.norad, 5U);
  EXPECT_EQ(set.cospar, "1958-002B");
  EXPECT_EQ(format_time(set.epoch), "2020-10-13T04:52:48.472Z");
  EXPECT_EQ(set.bstar, -0.22483e-4);
  EXPECT_EQ(set.mean_motion_dot, -1.6e-7);
  EXPECT_EQ(set.line, 2U);
  ASSERT_NE(set.source, nullptr);
  EXPECT_EQ(*set.source, "sample_omm.csv");
  // The CSV set, checked against literal values above, is the yardstick for the other two.
  expect_same_set(tle.sets[0], set);
  expect_same_set(json.sets[0], set);
  // A JSON set is placed at the line where its object starts, below the line of the opening
  // bracket.
  EXPECT_EQ(json.sets[0].line, 2U);

  // Numbers as strings, as some services serve them, keys in lower case,
  // one object rather than an array.
  const ElementFile strings = read_elements(
      R"({"object_name": "VANGUARD 1", "OBJECT_ID": "1958-002B",
          "EPOCH": "2020-10-13T04:52:48.472320", "MEAN_MOTION": "10.84869164",
          "ECCENTRICITY": ".1845686", "INCLINATION": "34.2443", "RA_OF_ASC_NODE": "225.5254",
          "ARG_OF_PERICENTER": "162.2516", "MEAN_ANOMALY": "205.2356", "EPHEMERIS_TYPE": "0",
          "CLASSIFICATION_TYPE": "U", "NORAD_CAT_ID": "5", "ELEMENT_SET_NO": "999",
          "REV_AT_EPOCH": "21814", "BSTAR": "-.22483E-4", "MEAN_MOTION_DOT": "-.00000016",
          "MEAN_MOTION_DDOT": "0", "DECAY_DATE": null, "EXTRA": {"nested": [1, 2]}})",
      "strings.json");
  ASSERT_EQ(strings.sets.size(), 1U) << strings.refused;
  expect_same_set(strings.sets[0], set);
}

// SAMPLE_ELEMENTS is a folder path that must be defined at compile time. The file names passed to
// the reader are the bare ones, separate from the paths the bytes are read from.
TEST(ElementFile, TheShippedSamplesAgreeInTheirThreeForms) {
  const std::string folder = SAMPLE_ELEMENTS;
  const ElementFile tle = read_elements(read_file(folder + "/geo-sample.tle"), "geo-sample.tle");
  const ElementFile csv = read_elements(read_file(folder + "/geo-sample.csv"), "geo-sample.csv");
  const ElementFile json = read_elements(read_file(folder + "/geo-sample.json"), "geo-sample.json");
  for (const ElementFile* file : {&tle, &csv, &json}) {
    EXPECT_EQ(file->refused, "");
    EXPECT_TRUE(file->problems.empty());
    // A failed ASSERT leaves the test, so the loop below can index four sets in each file.
    ASSERT_EQ(file->sets.size(), 4U);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    expect_same_set(tle.sets[i], csv.sets[i]);
    expect_same_set(tle.sets[i], json.sets[i]);
    // Whole seconds are printed without a fraction, unlike the milliseconds in the other tests.
    EXPECT_EQ(format_time(tle.sets[i].epoch), "2026-12-20T06:00:00Z");
  }
  EXPECT_EQ(tle.sets[0].name, "SAMPLE STATIONARY 19.2E");
  EXPECT_EQ(tle.sets[1].inclination, 5.1873);
  EXPECT_EQ(tle.sets[2].mean_motion, 1.02);
  EXPECT_EQ(tle.sets[3].norad, 339904U);
}

TEST(CsvFile, ColumnsByNameQuotedFieldsAndBadRecords) {
  // The columns are in another order than in the sample CSV above's required set, with one that is
  // no element field, so values have to be found by their header name. There are 11 columns.
  const std::string header =
      "NORAD_CAT_ID,EPOCH,OBJECT_NAME,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
      "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR,COMMENT\r\n";
  const std::string good =
      "5,2020-10-13T04:52:48.472320,\"VANGUARD, \"\"1\"\"\",10.84869164,"
      ".1845686,34.2443,225.5254,162.2516,205.2356,-.22483E-4,x\r\n";
  const std::string text =
      header + good + "5,2020-10-13T04:52:48,V,10.8,.18,34.2,225.5,162.2,205.2,0\r\n" +
      "5,2020-13-13T04:52:48,V,10.8,.18,34.2,225.5,162.2,205.2,0,x\r\n" +
      "5,2020-10-13T04:52:48,V,ten,.18,34.2,225.5,162.2,205.2,0,x\r\n" +
      "5,2020-10-13T04:52:48,V,10.8,.18,34.2,225.5,162.2,205.2,,x\r\n" + "\r\n" + good +
      "6,2020-10-13,\"two\nlines\",10.8,1.5,1,1,1,1,0,x\n" + good;
  const ElementFile file = read_elements(text, "sets.csv");
  EXPECT_EQ(file.format, ElementFormat::omm_csv);
  ASSERT_EQ(file.sets.size(), 3U);
  // A comma inside double quotes is part of the field, and a doubled quote inside them stands for
  // one.
  EXPECT_EQ(file.sets[0].name, "VANGUARD, \"1\"");
  EXPECT_EQ(file.sets[0].line, 2U);
  EXPECT_EQ(file.sets[1].line, 8U);
  EXPECT_EQ(file.sets[2].line, 11U);  // after the record of two lines
  // The header has no CLASSIFICATION_TYPE and no ELEMENT_SET_NO; these are the values the set gets
  // without them.
  EXPECT_EQ(file.sets[0].classification, 'U');
  EXPECT_EQ(file.sets[0].element_set_number, 0U);
  ASSERT_EQ(file.problems.size(), 5U);
  EXPECT_EQ(file.problems[0].line, 3U);
  EXPECT_EQ(file.problems[0].what, "10 fields where the header has 11");
  EXPECT_EQ(file.problems[1].what, "EPOCH \"2020-13-13T04:52:48\": month 13 is not 1 to 12");
  EXPECT_EQ(file.problems[2].what, "MEAN_MOTION \"ten\" is not a number");
  EXPECT_EQ(file.problems[3].what, "BSTAR has no value");
  // A record of two lines is reported at its first.
  EXPECT_EQ(file.problems[4].line, 9U);
  EXPECT_EQ(file.problems[4].what, "the eccentricity 1.5 is not 0 to below 1");
}

TEST(CsvFile, AHeaderWithoutARequiredColumnRefusesTheFile) {
  const ElementFile file = read_elements(
      "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION\n"
      "VANGUARD 1,1958-002B,2020-10-13T04:52:48.472320,10.84869164,.1845686,34.2443\n",
      "short.csv");
  // All the missing columns are listed in one message, and the record under the header gives
  // neither a set nor a problem.
  EXPECT_EQ(file.refused,
            "the CSV header (line 1) lacks the columns RA_OF_ASC_NODE, ARG_OF_PERICENTER, "
            "MEAN_ANOMALY, NORAD_CAT_ID, BSTAR");
  EXPECT_TRUE(file.sets.empty());
  // Header names are matched without regard to case, so "EPOCH" and "epoch" are the same column.
  // The repeat is what is told here, although the other required columns are missing too.
  EXPECT_EQ(read_elements("EPOCH,epoch\n", "twice.csv").refused,
            "the CSV header names EPOCH twice");
}

TEST(JsonFile, BrokenJsonIsRefusedAndBadObjectsAreProblems) {
  // Columns count from 1: the bracket is 1, the brace 2, "EPOCH" with its quotes 3 to 9, the comma
  // 13 and the unexpected brace 14.
  EXPECT_EQ(read_elements("[{\"EPOCH\": 1,}]", "bad.json").refused,
            "not valid JSON at line 1, column 14: syntax error while parsing object key - "
            "unexpected '}'; expected string literal");
  // Only the first 30 characters are compared, which leaves the column and the parser's wording
  // open.
  EXPECT_EQ(read_elements("[{\"OBJECT_NAME\": \"A\"}", "cut.json").refused.substr(0, 30),
            "not valid JSON at line 1, colu");
  EXPECT_EQ(read_elements("[]", "empty.json").refused, "no element sets in it");

  const std::string set = test_data("sample_omm.json");
  // From the first opening brace to the last closing one: the single object without its array, to
  // be put into other texts.
  const std::string object = set.substr(set.find('{'), set.rfind('}') - set.find('{') + 1);
  // The object takes 19 lines, so it covers 3 to 21, the two broken objects are on 22 and 23, the
  // nested array covers 24 to 42, and the last object starts on 43.
  const std::string text = "[\n  7,\n  " + object + ",\n  {\"NORAD_CAT_ID\": 5},\n  " +
                           "{\"EPOCH\": [1], \"NORAD_CAT_ID\": 5},\n  [" + object + "],\n  " +
                           object + "\n]\n";
  const ElementFile file = read_elements(text, "mixed.json");
  EXPECT_EQ(file.refused, "");
  ASSERT_EQ(file.sets.size(), 2U);
  EXPECT_EQ(file.sets[0].line, 3U);
  EXPECT_EQ(file.sets[1].line, 43U);
  ASSERT_EQ(file.problems.size(), 4U);
  EXPECT_EQ(file.problems[0].line, 2U);
  EXPECT_EQ(file.problems[0].what, "an element of the array that is not an object");
  EXPECT_EQ(file.problems[1].line, 22U);
  // An object that lacks several required keys is still one problem, and it names EPOCH.
  EXPECT_EQ(file.problems[1].what, "EPOCH has no value");
  EXPECT_EQ(file.problems[2].line, 23U);
  EXPECT_EQ(file.problems[2].what, "EPOCH is neither text nor a number");
  EXPECT_EQ(file.problems[3].line, 24U);
}

TEST(ElementFile, WhatIsNoElementFileIsRefusedWhole) {
  EXPECT_EQ(read_elements("", "empty").refused, "no element sets in it");
  EXPECT_EQ(read_elements("\n# nothing\n  \n", "comments").refused, "no element sets in it");
  for (const char* text : {"<?xml version=\"1.0\"?>\n<ndm>\n<omm></omm>\n</ndm>\n",
                           "Dear reader,\n\nthese are not elements.\n"}) {
    const ElementFile file = read_elements(text, "other");
    EXPECT_EQ(file.refused, "not an element file (TLE, OMM CSV or OMM JSON)");
    // Lines of plain text could pass for name lines without a set. In a file that holds no
    // elements they are not reported one by one; the refusal stands alone.
    EXPECT_TRUE(file.problems.empty());
  }
}

TEST(ElementFile, NamesArePrintableText) {
  // Control characters and bytes that are not UTF-8 become U+FFFD.
  const ElementFile file = read_elements(std::string("A\x01"
                                                     "B\xFF\n") +
                                             std::string(kIss).substr(12),
                                         "names.tle");
  ASSERT_EQ(file.sets.size(), 1U);
  EXPECT_EQ(file.sets[0].name,
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
}

TEST(TleFile, TheEpochsDayOfTheYearAndCentury) {
  // Column 19 on: YYDDD.DDDDDDDD. The dates are the calendar's: 2024 is a
  // leap year (divisible by 4, not a century), 2023 and 2100 are not.
  const std::string one = std::string(kIss.substr(12, 70));
  const std::string two = std::string(kIss.substr(82, 70));
  struct Case {
    const char* epoch;
    const char* time;  // empty: refused, with `what`
    const char* what;
  };
  // Two-digit years from 57 to 99 are 1957 to 1999 and those from 00 to 56 are 2000 to 2056, so
  // 57001 and 56001 test both sides of the turn. Day 366 exists in 2024 and 2000 but not in 2023,
  // and day 367 in no year.
  for (const Case& c : {
           Case{"24366.50000000", "2024-12-31T12:00:00Z", ""},
           Case{"24365.00000000", "2024-12-30T00:00:00Z", ""},
           Case{"23365.99999999", "2023-12-31T23:59:59.999Z", ""},
           Case{"23366.00000000", "", "line 1's epoch day 366 is not a day of 2023 (1 to 365)"},
           Case{"24367.00000000", "", "line 1's epoch day 367 is not a day of 2024 (1 to 366)"},
           Case{"57001.50000000", "1957-01-01T12:00:00Z", ""},
           Case{"56001.00000000", "2056-01-01T00:00:00Z", ""},
           Case{"99365.00000000", "1999-12-31T00:00:00Z", ""},
           Case{"00366.00000000", "2000-12-31T00:00:00Z", ""},
       }) {
    // The epoch's 14 characters fill columns 19 to 32, and edited() sets the checksum right again.
    const ElementFile file = read_elements(edited(one, 19, c.epoch) + two, "epoch.tle");
    if (*c.time != '\0') {
      ASSERT_EQ(file.sets.size(), 1U) << c.epoch << ": " << file.problems.at(0).what;
      // The closing Z is dropped and only that many characters are compared, so
      // "2024-12-31T12:00:00" also matches a time printed with a fraction of a second.
      EXPECT_EQ(format_time(file.sets[0].epoch).substr(0, std::string_view(c.time).size() - 1),
                std::string_view(c.time).substr(0, std::string_view(c.time).size() - 1))
          << c.epoch;
    } else {
      ASSERT_EQ(file.problems.size(), 1U) << c.epoch;
      EXPECT_EQ(file.problems[0].what, c.what);
      EXPECT_EQ(file.problems[0].line, 1U);
    }
  }
}

TEST(CsvFile, ARecordWithMoreFieldsThanItsHeaderIsReported) {
  // A name with a comma, not in double quotes: one field more.
  const std::string text =
      "OBJECT_NAME,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
      "MEAN_ANOMALY,NORAD_CAT_ID,BSTAR\n"
      "VANGUARD, 1,2020-10-13T04:52:48,10.8,.18,34.2,225.5,162.2,205.2,5,0\n"
      "\"VANGUARD, 1\",2020-10-13T04:52:48,10.8,.18,34.2,225.5,162.2,205.2,5,0\n";
  const ElementFile file = read_elements(text, "comma.csv");
  // The hint about quotes comes with too many fields; a record with too few gets the counts alone,
  // as in the test above.
  ASSERT_EQ(file.problems.size(), 1U);
  EXPECT_EQ(file.problems[0].line, 2U);
  EXPECT_EQ(file.problems[0].what,
            "11 fields where the header has 10 (a comma in a field that is not in double quotes?)");
  ASSERT_EQ(file.sets.size(), 1U);
  EXPECT_EQ(file.sets[0].name, "VANGUARD, 1");
  EXPECT_EQ(file.sets[0].norad, 5U);
}

TEST(JsonFile, ABooleanWhereANumberBelongsIsReported) {
  const std::string set = test_data("sample_omm.json");
  const std::string object = set.substr(set.find('{'), set.rfind('}') - set.find('{') + 1);
  // The object with `key`'s value replaced by `value`.
  const auto with = [&](std::string_view key, std::string_view value) {
    std::string text = object;
    // The quotes are part of what is looked for, so that MEAN_MOTION does not match
    // MEAN_MOTION_DOT or MEAN_MOTION_DDOT.
    const std::size_t at = text.find(std::string("\"") + std::string(key) + "\"");
    EXPECT_NE(at, std::string::npos) << key;
    const std::size_t from = text.find(':', at) + 1;
    // The old value runs to the next comma or brace, which covers the last key of the object too.
    // It fits only keys whose present value contains neither character.
    const std::size_t to = text.find_first_of(",}", from);
    return text.replace(from, to - from, " " + std::string(value));
  };
  struct Case {
    std::string_view key;
    std::string_view value;
    const char* what;
  };
  for (const Case& c : {
           Case{"MEAN_MOTION", "true", "MEAN_MOTION is true, neither text nor a number"},
           Case{"BSTAR", "false", "BSTAR is false, neither text nor a number"},
           // Not required, and still not taken for absent or 0.
           Case{"MEAN_MOTION_DOT", "false", "MEAN_MOTION_DOT is false, neither text nor a number"},
           Case{"NORAD_CAT_ID", "true", "NORAD_CAT_ID is true, neither text nor a number"},
           Case{"MEAN_MOTION_DDOT", "{}", "MEAN_MOTION_DDOT is neither text nor a number"},
       }) {
    const ElementFile file = read_elements("[" + with(c.key, c.value) + "]", "bool.json");
    EXPECT_TRUE(file.sets.empty()) << c.key;
    ASSERT_EQ(file.problems.size(), 1U) << c.key;
    EXPECT_EQ(file.problems[0].what, c.what);
    EXPECT_EQ(file.problems[0].line, 1U);
  }
  // null is absent: a required key so is missing, another is 0.
  EXPECT_EQ(read_elements("[" + with("BSTAR", "null") + "]", "null.json").problems.at(0).what,
            "BSTAR has no value");
  const ElementFile dot = read_elements("[" + with("MEAN_MOTION_DOT", "null") + "]", "null.json");
  ASSERT_EQ(dot.sets.size(), 1U);
  // A missing optional number is stored as 0, while false for the same key above is a problem.
  EXPECT_EQ(dot.sets[0].mean_motion_dot, 0);
}

// A number no orbit has, in OMM JSON or CSV (a TLE's columns cannot hold
// it), is the entry's problem and not a set: 17.06 revolutions a day is an
// orbit of one Earth radius (the GM of WGS-72, 398600.8 km³/s², over a
// radius of 6378.135 km), and a faster one lies underground whole.
TEST(ElementFile, AMeanMotionNoOrbitHasIsAProblemInJsonAndCsv) {
  const std::string json = test_data("sample_omm.json");
  const std::string object = json.substr(json.find('{'), json.rfind('}') - json.find('{') + 1);
  const std::string csv = test_data("sample_omm.csv");
  // The header and the record are parted at the first newline so that the value is replaced in the
  // record alone.
  const std::string row = csv.substr(csv.find('\n') + 1);
  const std::string header = csv.substr(0, csv.find('\n') + 1);
  struct Case {
    std::string_view value;
    const char* what;  // empty: a set
  };
  // The limit of 20 is itself allowed: 20 loads and 20.000001 does not. Below it a value has only
  // to be positive, so 1e-5 loads as well.
  for (const Case& c : {
           Case{"1e308",
                "the mean motion 1e+308 revolutions a day is more than 20, which no orbit above "
                "the Earth has"},
           Case{"20.000001",
                "the mean motion 20.000001 revolutions a day is more than 20, which no orbit "
                "above the Earth has"},
           Case{"20", ""},
           Case{"16.5", ""},
           Case{"1e-5", ""},
       }) {
    std::string in_json = object;
    // With its quotes the key cannot match the longer MEAN_MOTION keys. The value is taken to end
    // at the next comma, so the key must not be the object's last.
    const std::size_t at = in_json.find("\"MEAN_MOTION\"");
    const std::size_t from = in_json.find(':', at) + 1;
    in_json.replace(from, in_json.find(',', from) - from, " " + std::string(c.value));
    std::string in_csv = row;
    // 11 is the length of "10.84869164". If the sample's mean motion changes, find() gives npos
    // and replace() throws, so the test fails rather than run on an unedited record.
    in_csv.replace(in_csv.find("10.84869164"), 11, c.value);
    for (const auto& [name, text] :
         {std::pair{"set.json", "[" + in_json + "]"}, std::pair{"set.csv", header + in_csv}}) {
      const ElementFile file = read_elements(text, name);
      if (*c.what == '\0') {
        EXPECT_EQ(file.sets.size(), 1U) << name << " " << c.value;
        continue;
      }
      EXPECT_TRUE(file.sets.empty()) << name << " " << c.value;
      ASSERT_EQ(file.problems.size(), 1U) << name << " " << c.value;
      EXPECT_EQ(file.problems[0].what, c.what) << name;
    }
  }
}

// Every set and problem, read from `source`.
struct Collected {
  std::vector<ElementSet> sets;
  std::vector<ElementDiagnostic> problems;
  ElementSummary summary;
};

// Reads through the callback form of read_elements, which hands over each set and problem as it
// goes and returns a summary with the counts, the format and any refusal. The callbacks refer to
// `out`, which outlives the call.
Collected collect(const lookangle::ByteSource& source) {
  Collected out;
  out.summary = read_elements(
      source, "pieces",
      {[&](ElementSet&& set) { out.sets.push_back(std::move(set)); },
       [&](ElementDiagnostic&& problem) { out.problems.push_back(std::move(problem)); }});
  return out;
}

TEST(ElementFile, TheSameEntriesWhateverThePiecesTheFileComesIn) {
  // Each text mixes good entries with things that a cut could spoil: a byte-order mark, CR LF
  // pairs, a comment, a name without a set, array elements that are not sets, a quoted field with
  // a line break, and a record one field short.
  std::string tle(kIss);
  tle.insert(0, "\xEF\xBB\xBF# sets\r\n\r\n");
  tle += "NAME WITHOUT A SET\r\n";
  tle += kIss;
  const std::string json = test_data("sample_omm.json");
  const std::string mixed_json = "[7, " +
                                 json.substr(json.find('{'), json.rfind('}') - json.find('{') + 1) +
                                 ",\n{\"EPOCH\": true}]";
  const std::string csv =
      "# comment\nNORAD_CAT_ID,EPOCH,OBJECT_NAME,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
      "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR\r\n"
      "5,2020-10-13T04:52:48,\"TWO\r\nLINES\",10.8,.18,34.2,225.5,162.2,205.2,0\r\n"
      "5,2020-10-13T04:52:48,ONE,10.8,.18,34.2,225.5,162.2,205.2\r\n";
  for (const std::string& text : {tle, json, mixed_json, csv, test_data("SGP4-VER.TLE")}) {
    // The text read in one go is the yardstick. The checks below it make sure that there are sets
    // to compare.
    const ElementFile whole = read_elements(text, "pieces");
    ASSERT_EQ(whole.refused, "");
    ASSERT_FALSE(whole.sets.empty());
    // Pieces of one byte put a cut between any two bytes, so also inside a CR LF, a byte-order
    // mark or a number; the larger ones move the cuts to other places.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4093}}) {
      const Collected got = collect(text_source(text, piece));
      EXPECT_EQ(got.summary.refused, "") << piece;
      EXPECT_EQ(got.summary.format, whole.format);
      // The summary's counts must agree both with the whole reading and with what the callbacks
      // were given.
      EXPECT_EQ(got.summary.sets, whole.sets.size());
      EXPECT_EQ(got.summary.problems, whole.problems.size());
      ASSERT_EQ(got.sets.size(), whole.sets.size()) << piece;
      for (std::size_t i = 0; i < got.sets.size(); ++i) {
        expect_same_set(got.sets[i], whole.sets[i]);
        EXPECT_EQ(got.sets[i].line, whole.sets[i].line);
      }
      ASSERT_EQ(got.problems.size(), whole.problems.size()) << piece;
      for (std::size_t i = 0; i < got.problems.size(); ++i) {
        EXPECT_EQ(got.problems[i].line, whole.problems[i].line);
        EXPECT_EQ(got.problems[i].what, whole.problems[i].what);
      }
    }
  }
}

TEST(ElementFile, WhatNoElementFileHoldsStopsTheReadingAtOnce) {
  // Bytes that never end, as /dev/zero or `yes` give them: the reading stops
  // within the first few buffers.
  std::size_t handed = 0;
  // `start`, then `line` again and again (or `fill` for ever).
  const auto endless = [&](char fill, std::string_view line, std::string_view start = "") {
    // Set back for each new source, so `handed` tells only of the latest one and has to be checked
    // before the next is made.
    handed = 0;
    return [&handed, fill, line, start](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
      for (std::size_t i = 0; i < capacity; ++i) {
        // The position in the whole stream, not in this buffer, so the pattern goes on across
        // calls. With start "[" and line "1,", byte 0 is the bracket, byte 1 is (1 - 1) % 2 = 0,
        // the "1", and byte 2 the comma.
        const std::size_t at = handed + i;
        buffer[i] = at < start.size() ? start[at]
                    : line.empty()    ? fill
                                      : line[(at - start.size()) % line.size()];
      }
      handed += capacity;
      return static_cast<std::ptrdiff_t>(capacity);
    };
  };
  const Collected zero = collect(endless('\0', ""));
  EXPECT_EQ(zero.summary.refused,
            "line 1 is longer than 65536 bytes, which no line of an element file is");
  // 1 << 20 is 1048576 bytes, 16 times the limit of 65536: room for buffering, while a reader that
  // did not stop would never return.
  EXPECT_LT(handed, 1U << 20);
  // Each line is short and could be a name, so the limit on line length never applies; what stops
  // this is that no TLE line comes within the first 65536 bytes.
  const Collected yes = collect(endless(' ', "AAAA\n"));
  EXPECT_EQ(yes.summary.refused,
            "not an element file (TLE, OMM CSV or OMM JSON): no TLE line in its first 65536 bytes");
  EXPECT_TRUE(yes.problems.empty());  // the name lines held back are dropped
  EXPECT_LT(handed, 1U << 20);
  const Collected blank = collect(endless('\n', ""));
  EXPECT_EQ(blank.summary.refused,
            "not an element file (TLE, OMM CSV or OMM JSON): no TLE line, OMM CSV header or JSON "
            "in its first 65536 bytes");
  // The array opens as JSON does, but its numbers are not objects. They are not reported one by
  // one either, since the file is refused as a whole.
  const Collected numbers = collect(endless(' ', "1,", "["));
  EXPECT_EQ(numbers.summary.refused,
            "not an element file (TLE, OMM CSV or OMM JSON): no JSON object in its first 65536 "
            "bytes");
  EXPECT_TRUE(numbers.problems.empty());
  // Every byte opens another array, so the nesting limit is reached long before any limit on size.
  const Collected deep = collect(endless(' ', "["));
  EXPECT_EQ(deep.summary.refused, "JSON nested more than 64 deep at line 1, which an OMM's is not");
  const Collected string = collect(endless('A', "", R"([{"OBJECT_NAME": ")"));
  EXPECT_EQ(string.summary.refused,
            "a JSON string, number or run of white space longer than 65536 bytes, at line 1");
  // Once the bracket has made the text JSON, newlines are white space inside it and the limit on
  // one run applies, not the one for blank lines above. The line told is where the run starts.
  const Collected blanks = collect(endless('\n', "", "[ "));
  EXPECT_EQ(blanks.summary.refused,
            "a JSON string, number or run of white space longer than 65536 bytes, at line 1");
  EXPECT_LT(handed, 1U << 20);

  // A long line after good sets stops the file, with its number.
  const ElementFile long_line = read_elements(
      std::string(kIss) + std::string(70'000, 'A') + "\n" + std::string(kIss), "long.tle");
  EXPECT_EQ(long_line.refused,
            "line 4 is longer than 65536 bytes, which no line of an element file is");
  // A name line of 65536 bytes is a line; its message quotes 80 characters of it.
  const ElementFile name = read_elements(
      std::string(kIss) + std::string(65536, 'N') + "\n" + std::string(kIss), "name.tle");
  ASSERT_EQ(name.problems.size(), 1U);
  EXPECT_EQ(name.problems[0].what, "the name line \"" + std::string(80, 'N') +
                                       "\"... (65456 more bytes) has no TLE line 1 after it");
  EXPECT_EQ(name.problems[0].line, 4U);
  EXPECT_EQ(name.sets.size(), 2U);
  // Before any TLE line, it is all of the first 64 KiB: no element file.
  EXPECT_EQ(read_elements(std::string(65536, 'N') + "\n" + std::string(kIss), "late.tle").refused,
            "not an element file (TLE, OMM CSV or OMM JSON): no TLE line in its first 65536 bytes");
}

// A source reports failure by returning a negative errno, and the summary gives it back as a
// positive number.
TEST(ElementFile, AFailedReadRefusesTheFile) {
  bool first = true;
  const Collected got = collect([&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    if (!first) {
      return -EIO;
    }
    first = false;
    // At most `capacity` bytes may be written to the buffer. The whole ISS set is 152 bytes, so
    // with a buffer of at least that size the failure comes after a complete entry, and the file
    // is refused all the same.
    const std::size_t n = std::min(capacity, kIss.size());
    kIss.copy(buffer, n);
    return static_cast<std::ptrdiff_t>(n);
  });
  EXPECT_EQ(got.summary.read_error, EIO);
  EXPECT_FALSE(got.summary.refused.empty());
}

}  // namespace
