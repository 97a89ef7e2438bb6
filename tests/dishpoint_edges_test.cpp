// dishpoint at its edges: text as users paste it, figures that read as
// zero, looks with no azimuth, the whole arc, and batches that stream and
// stop when their output fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/cli/options.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/program.h"
#include "dishpoint_runs.h"
#include "fake_console.h"

namespace {

// Quoted text has to be readable without doubt about what was typed. Well-formed printable
// characters stay, while control characters, double quotes and bytes that form no character become
// \xNN, byte by byte. A backslash is escaped where it could be misread, before an x or X or at the
// end: in C:\Users\x1\X the first stays and the other two become \x5C.
TEST(QuotedText, WholeCharactersStandAndEverythingElseIsEscaped) {
  // The text on the left, its quoted form on the right. In the raw strings a backslash is a real
  // character of the expected text; in the plain strings a single \x writes one byte.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"12X", R"("12X")"},
      {"19.20\u00B0E", "\"19.20\u00B0E\""},
      {"\xC2", R"("\xC2")"},                          // a lead byte alone
      {"\xC2\xB0\xB0", "\"\u00B0\\xB0\""},            // a stray continuation byte
      {"\xC0\xAF", R"("\xC0\xAF")"},                  // an overlong '/'
      {"\xED\xA0\x80", R"("\xED\xA0\x80")"},          // a surrogate
      {"\xF4\x90\x80\x80", R"("\xF4\x90\x80\x80")"},  // beyond U+10FFFF
      {"\x01\x7F", R"("\x01\x7F")"},
      {"\xC2\x85", R"("\xC2\x85")"},  // a C1 control
      {"a\"b\\", R"("a\x22b\x5C")"},  // a backslash at the end, before the closing quote
      {R"(C:\Users\x1\X)", R"("C:\Users\x5Cx1\x5CX")"},  // else only before an x
      {"\xF0\x9F\x93\xA1", "\"\xF0\x9F\x93\xA1\""},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(lookangle::quoted(text), shown) << shown;
  }
  // Turns a byte offset counted from 0 into a column counted from 1. Four ASCII characters precede
  // offset 4, so the euro sign is in column 5.
  EXPECT_EQ(lookangle::utf8_column("19.2\u20AC", 4), 5U);
  // Two degree signs of two bytes each fill the four bytes before the x, which puts it in column 3
  // and not 5.
  EXPECT_EQ(lookangle::utf8_column("\u00B0\u00B0x", 4), 3U);
  // Bytes that belong to no character take one column each, so columns stay defined for malformed
  // text.
  EXPECT_EQ(lookangle::utf8_column("\xFF\xFFx", 2), 3U);
}

// An empty error means that the text is accepted and its degrees are compared. Otherwise error is
// the whole expected message and degrees is not looked at.
struct AngleCase {
  const char* text;
  lookangle::dish::AngleKind kind;
  double degrees;
  const char* error;
};

TEST(PastedAngles, DegreeMarksByteOrderMarksAndLeadingZeros) {
  using lookangle::dish::AngleKind;
  // Leading zeros do not count against a field: 0007:30 is 7 + 30/60 = 7.5, yet 0:060 is refused
  // for its value of 60. Columns in the messages count characters, so the second mark of 1°2° is
  // at column 4 although it is the fifth byte. The byte-order mark is a literal of its own because
  // a hex escape would take in the 1 and 9 of "19.2E" as further digits.
  const AngleCase cases[] = {
      {"19.2\u00B0E", AngleKind::longitude, 19.2, ""},
      {"19.20\u00B0E", AngleKind::longitude, 19.2, ""},
      {"51\u00B030'N", AngleKind::latitude, 51.5, ""},
      {"0\u00B07'12\"W", AngleKind::longitude, -0.12, ""},
      {"51\u00B030'", AngleKind::latitude, 51.5, ""},
      {"\xEF\xBB\xBF"
       "19.2E",
       AngleKind::longitude, 19.2, ""},
      {"0:000:0", AngleKind::longitude, 0, ""},
      {"0:00:00", AngleKind::longitude, 0, ""},
      {"0007:30", AngleKind::latitude, 7.5, ""},
      {"0:060", AngleKind::latitude, 0, "minutes of 60 or more"},
      {"0:0:060", AngleKind::latitude, 0, "seconds of 60 or more"},
      {"1000", AngleKind::longitude, 0, "whole degrees of more than three digits"},
      {"51'30", AngleKind::latitude, 0, "unexpected \"'\" at column 3"},
      {"1\u00B02\u00B0", AngleKind::latitude, 0, "unexpected \"\u00B0\" at column 4"},
      {"19.2\u20ACE", AngleKind::longitude, 0, "unexpected \"\u20AC\" at column 5"},
      {"19.2\xC2", AngleKind::longitude, 0, R"(unexpected "\xC2" at column 5)"},
  };
  for (const auto& c : cases) {
    const auto value = lookangle::dish::check_angle(c.text, c.kind);
    EXPECT_EQ(value.error, c.error) << c.text;
    if (value.error.empty()) {
      // Sums such as 7/60 + 12/3600 are not exact in binary, so the value is allowed a tiny
      // difference.
      EXPECT_NEAR(value.degrees, c.degrees, 1e-12) << c.text;
    }
  }
}

// A text plainly no angle is one the checker refuses whatever its kind and
// reading of a bare sign (so a name skips the checker, its message unbuilt);
// the texts an angle may start with are all left to the checker.
TEST(PastedAngles, PlainlyNoAngleIsAlwaysRefused) {
  using lookangle::dish::AngleKind;
  using lookangle::dish::BareSign;
  std::vector<std::string> names = {"ASTRA 2E", "e19.2", "E", "W5", "n51:30", "S0\u00B0", "Nx"};
  // Adds every letter in both cases, 52 names on top of the 7 above. N, S, E and W are among them:
  // a hemisphere letter is accepted after the figures, not before them.
  for (char c = 'A'; c <= 'Z'; ++c) {
    names.push_back(std::string(1, c) + "19.2E");
    names.push_back(std::string(1, static_cast<char>(c - 'A' + 'a')) + "1");
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(lookangle::dish::plainly_no_angle(name)) << name;
    // Each name is tried under all 4 kinds and 3 readings of a bare sign, 12 in all. One accepted
    // combination would mean that the shortcut turns away a text the checker takes.
    for (const AngleKind kind :
         {AngleKind::longitude, AngleKind::latitude, AngleKind::declination, AngleKind::mask}) {
      for (const BareSign bare : {BareSign::refused, BareSign::east, BareSign::west}) {
        const auto value = lookangle::dish::check_angle(name, kind, bare);
        EXPECT_FALSE(value.error.empty()) << name;
        // A refused text must not be reported as a bare number either, even where a bare sign may
        // be read as east or west.
        EXPECT_FALSE(value.bare) << name;
      }
    }
  }
  // "\xEF\xBB\xBF\x45": a byte-order mark, then E.
  for (const char* text : {"19.2E", "-2.24", ".5E", ":30", ",5E", "\u00B019E", "'", "\"1",
                           "\xEF\xBB\xBF\x45", "", " E", "#5", "2005-044A", "\n"}) {
    // A false result does not promise an angle: "#5" and "2005-044A" are none. The shortcut may
    // leave too much to the checker, but it must not claim too much.
    EXPECT_FALSE(lookangle::dish::plainly_no_angle(text)) << text;
  }
}

// Holds 31 columns. Latitude comes before longitude here, while the command line takes longitude
// first, so 19.20°E 0.1200°W 51.5000°N gives a row that starts 19.2,51.5,-0.12. With a plain
// longitude for the satellite and no beamwidth, the 11 fields from beamwidth to satellite_class
// stay empty, but their commas must remain so that skew_direction lands in the last column.
const std::string kCsvHeader =
    "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
    "delay_ms,visible,mask,arc_west,arc_east,arc_whole,time,declination,declination_source,"
    "compass,beamwidth,satellite_name,satellite_norad,satellite_cospar,satellite_epoch,"
    "satellite_age_days,satellite_latitude,satellite_radius_km,satellite_inclination,"
    "satellite_drift,satellite_class,skew_direction\n";

// clang-format off: one case a line
const Run kRuns[] = {
    {"the whole arc",
     {"-m", "-10", "0", "0", "90N"},
     "Satellite:        0.00°\nObserver:         90.0000°N 0.0000°, 0 m\nTime:             2026-12-24T12:00:00Z\nElevation:        -8.57°\n"
     "Azimuth:          180.00° true, 161.84° magnetic (WMM2025 declination 18.16°E)\n"
     "Compass:          unreliable here: the horizontal field is 1797 nT\nLNB skew:         0.00° (no turn)\nRange:            42640.7 km\n"
     "Delay:            142.23 ms\nVisible arc:      all longitudes\n",
     "",
     0},
    {"the whole arc in JSON",
     {"-f", "json", "-m", "-10", "0", "0", "90N"},
     R"({"satellite":{"longitude":0},"observer":{"latitude":90,"longitude":0,"height_m":0},"time":"2026-12-24T12:00:00Z","elevation":-8.573456535110438,"azimuth":180,"azimuth_magnetic":161.84221725899502,"declination":18.157782741004983,"declination_source":"WMM2025","compass":"unreliable","skew":0,"skew_direction":"none","range_km":42640.655483627,"delay_ms":142.23391665052162,"visible":true,"mask":-10,"arc":{"west":-180,"east":180,"whole":true},"beamwidth":null})"
     "\n",
     "",
     0},
    {"one visible longitude is not the whole arc",
     {"-f", "csv", "-m", "90", "10E", "10E", "0"},
     kCsvHeader +
         "10,0,10,0,90,,,,35786.03262408614,119.36935592984844,true,90,10,10,false,2026-12-24T12:00:00Z,-0.8988417440366485,WMM2025,ok,,,,,,,,,,,,\n",
     "",
     0},
    {"straight down",
     {"180E", "0", "0"},
     "Satellite:        180.00°E\nObserver:         0.0000° 0.0000°, 0 m\nTime:             2026-12-24T12:00:00Z\nElevation:        -90.00°\n"
     "Azimuth:          none (straight down)\nLNB skew:         none\nRange:            48542.3 km\n"
     "Delay:            161.92 ms\nVisible arc:      81.3°W to 81.3°E\nThe satellite is below the horizon.\n",
     "",
     0},
    {"straight up in JSON, with a declination",
     {"-f", "json", "-d", "3E", "0", "0", "0"},
     R"({"satellite":{"longitude":0},"observer":{"latitude":0,"longitude":0,"height_m":0},"time":"2026-12-24T12:00:00Z","elevation":90,"azimuth":null,"azimuth_magnetic":null,"declination":3,"declination_source":"given","compass":"ok","skew":null,"skew_direction":null,"range_km":35786.03262408613,"delay_ms":119.36935592984841,"visible":true,"mask":0,"arc":{"west":-81.2995186961487,"east":81.2995186961487,"whole":false},"beamwidth":null})"
     "\n",
     "",
     0},
    {"an elevation that reads as zero",
     {"81.3W", "0", "0"},
     "Satellite:        81.30°W\nObserver:         0.0000° 0.0000°, 0 m\nTime:             2026-12-24T12:00:00Z\nElevation:        0.00°\n"
     "Azimuth:          270.00° true, 273.77° magnetic (WMM2025 declination 3.77°W)\nLNB skew:         +90.00° (turn the LNB 90.0° clockwise, seen from behind the dish)\nRange:            41679.0 km\n"
     "Delay:            139.03 ms\nVisible arc:      81.3°W to 81.3°E\nThe satellite is below the horizon.\n",
     "",
     0},
    {"a height that reads as zero",
     {"-H", "-0.4", "0", "0", "0"},
     "Satellite:        0.00°\nObserver:         0.0000° 0.0000°, 0 m\nTime:             2026-12-24T12:00:00Z\nElevation:        90.00°\n"
     "Azimuth:          none (straight up)\nLNB skew:         none\nRange:            35786.0 km\n"
     "Delay:            119.37 ms\nVisible arc:      81.3°W to 81.3°E\n",
     "",
     0},
    {"a negative zero height in CSV",
     {"-f", "csv", "-H", "-0", "10E", "0", "40N"},
     kCsvHeader +
         "10,40,0,0,42.60907958916218,164.64864703545163,163.03739599775454,-11.77128880666523,37577.387831850974,125.34467372041419,true,0,-78.62704922829971,78.62704922829971,false,2026-12-24T12:00:00Z,1.6112510376970814,WMM2025,ok,,,,,,,,,,,,anticlockwise\n",
     "",
     0},
    {"--help first", {"--help", "--version"}, lookangle::dish::help_text(), "", 0},
    {"--version first",
     {"--version", "--help", "--bogus"},
     "dishpoint (lookangle) 1.0.0\nCopyright (c) 2026 The lookangle authors. MIT licence.\n",
     "",
     0},
    {"bundled flags end at the first answer",
     {"-Vh"},
     "dishpoint (lookangle) 1.0.0\nCopyright (c) 2026 The lookangle authors. MIT licence.\n",
     "",
     0},
    {"an error before --help counts",
     {"--bogus", "--help"},
     "",
     "dishpoint: unknown option \"--bogus\"\n" + kTry,
     2},
    {"an ambiguous option lists its candidates",
     {"--he", "0"},
     "",
     "dishpoint: ambiguous option \"--he\": --height, --help\n" + kTry,
     2},
    {"an option without a name",
     {"--=x", "0"},
     "",
     "dishpoint: unknown option \"--=x\"\n" + kTry,
     2},
    {"a pasted report",
     {"19.20°E", "0.1200°W", "51.5000°N", "-f", "csv"},
     kCsvHeader +
         "19.2,51.5,-0.12,0,28.35508468957085,155.8546147243305,154.6077052858714,-14.877942901508364,38751.94028571038,129.262558985758,true,0,-76.0859654886726,75.84596548867259,false,2026-12-24T12:00:00Z,1.2469094384591244,WMM2025,ok,,,,,,,,,,,,anticlockwise\n",
     "",
     0},
    {"an unexpected character quoted whole",
     {"19.2€E", "0", "0"},
     "",
     "dishpoint: satellite longitude \"19.2€E\": unexpected \"€\" at column 5\n" + kTry,
     2},
};
// clang-format on

TEST(DishpointEdges, CommandLinesGiveTheirExactOutputAndStatus) { expect_runs(kRuns); }

TEST(DishpointBatchStreams, EachLineIsAnsweredBeforeTheNextIsRead) {
  FakeConsole console;
  console.input = "101W 75W 40N\n19.2E 0 51N\n13E 12.5E 41.9N\n";
  // "101W 75W 40N" and its line break are 13 bytes. The second read then brings the 12 bytes of
  // the next line and one byte of the third, so a record cut between two reads has to be kept and
  // joined.
  console.chunk = 13;  // the first line alone, then pieces
  const std::vector<std::string_view> args{"-b", "-f", "json"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0);
  // One write before each read that follows a record: the program never
  // waits for input with an answer held back.
  EXPECT_GE(console.output_writes, 3);
  // In a batch each JSON record takes one line, so three line breaks mean that three records were
  // answered.
  EXPECT_EQ(std::count(console.output.begin(), console.output.end(), '\n'), 3);
}

// Someone who sees output and errors on one screen should find them in the order of the input
// lines, so the answers already made have to be written before the message goes out.
TEST(DishpointBatchStreams, AnErrorLineFollowsTheRecordsBeforeIt) {
  FakeConsole console;
  console.input = "101W 75W 40N\n12X 1E 1N\n";
  const std::vector<std::string_view> args{"-b", "-f", "json"};
  // A bad line in the data ends with 1, while a command line that can't be used ends with 2.
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 1);
  // Just the first line gives output; the line in error adds no partial record.
  EXPECT_EQ(console.output_writes, 1);
  EXPECT_EQ(console.errors_at_output, "");  // the record went out before the message
  EXPECT_EQ(console.errors,
            "dishpoint: line 2: satellite longitude \"12X\": unexpected \"X\" at column 3\n");
}

// If the mark stayed in place it would become part of the first column name, and "satellite" would
// not be recognised.
TEST(DishpointBatchStreams, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  FakeConsole console;
  console.input =
      "\xEF\xBB\xBF"
      "satellite,longitude,latitude\n19.2E,0:7:12W,51:30N\n";
  const std::vector<std::string_view> args{"-b"};
  // The header is read as one, its first name without the mark.
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0);
  // The header in the input names the columns and gets no answer of its own. The two lines are the
  // header of the output and the row for 19.2E.
  EXPECT_EQ(std::count(console.output.begin(), console.output.end(), '\n'), 2);  // header, one row
  EXPECT_EQ(console.errors, "");
}

// A batch whose output can't be written, as on a full disk, has to end early instead of working
// through the rest of its input for nothing.
TEST(DishpointBatchStreams, AFailedWriteStopsTheBatch) {
  FakeConsole console;
  // 100000 lines of 13 bytes make 1300000 bytes, which at 65536 bytes a read is 19.8, so 20 reads
  // would be needed to reach the end.
  for (int i = 0; i < 100000; ++i) {
    console.input += "101W 75W 40N\n";
  }
  console.chunk = 1 << 16;
  console.output_failure = ENOSPC;
  const std::vector<std::string_view> args{"-b"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 1);
  // An upper bound and not an exact count, so the program stays free to read a little ahead before
  // its first write.
  EXPECT_LE(console.reads, 4);  // of the 20 blocks the input takes
  // The failed write is not tried again, nor is another one made after it.
  EXPECT_EQ(console.output_writes, 1);
  // The wording for an error number differs between systems, so the expected text is built by the
  // library's own function. Comparing all of it also shows that the failure is reported once.
  EXPECT_EQ(console.errors, lookangle::system_error_message("dishpoint", "write", ENOSPC));
}

}  // namespace
