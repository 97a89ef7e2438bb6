// A longitude without E or W means opposite places to a map (east positive)
// and to lookangle (west positive): dishpoint refuses one other than zero
// unless --positive says which, and takes a map's LAT,LON as it is copied.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/angles.h"
#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

using lookangle::dish::AngleKind;
using lookangle::dish::BareSign;
using lookangle::dish::check_angle;

// Single-run refusals below end in this line; the errors a batch reports for its input lines do
// not.
const std::string kTry = "Try 'dishpoint --help'.\n";

// Calls check_angle directly, with no console or argument parsing, so a failure here lies in the
// reading of the number itself; the later tests go through the whole program.
TEST(BareLongitudes, CountAsPositiveSaysAndAreRefusedWithoutIt) {
  struct Case {
    std::string_view text;
    AngleKind kind;
    // The rule in force for a number without a letter. The refused value stands for a run that was
    // given no --positive.
    BareSign bare;
    // For the latitude row this holds north-positive degrees instead. Rows that expect an error
    // put 0 here, and it is not compared.
    double east;  // degrees, east positive
    // Empty means the text is accepted, and only then are the degrees checked.
    std::string_view error;
  };
  // Worked rows: 190 read east positive wraps to 190 - 360 = -170; 0:30 is half a degree, so west
  // positive gives -0.5; -2.24W is minus 2.24 west, hence 2.24 east. The advice for a bare -2.24
  // starts with 2.24W because a map's minus means west.
  const Case cases[] = {
      // A map's reading: the number as written, east positive.
      {"28.2", AngleKind::longitude, BareSign::east, 28.2, ""},
      {"-2.24", AngleKind::longitude, BareSign::east, -2.24, ""},
      {"190", AngleKind::longitude, BareSign::east, -170, ""},
      // lookangle's: west positive.
      {"28.2", AngleKind::longitude, BareSign::west, -28.2, ""},
      {"-2.24", AngleKind::longitude, BareSign::west, 2.24, ""},
      {"0:30", AngleKind::longitude, BareSign::west, -0.5, ""},
      // A letter says it whatever the run's rule; a minus before it turns it.
      {"28.2E", AngleKind::longitude, BareSign::west, 28.2, ""},
      {"28.2W", AngleKind::longitude, BareSign::east, -28.2, ""},
      {"-2.24W", AngleKind::longitude, BareSign::east, 2.24, ""},
      // Zero has no side.
      {"0", AngleKind::longitude, BareSign::refused, 0, ""},
      {"-0:00:00", AngleKind::longitude, BareSign::refused, 0, ""},
      {"0", AngleKind::declination, BareSign::refused, 0, ""},
      // Refused, with both spellings, the map's reading first.
      {"28.2", AngleKind::longitude, BareSign::refused, 0,
       "write 28.2E or 28.2W, or say --positive=east"},
      {"-2.24", AngleKind::longitude, BareSign::refused, 0,
       "write 2.24W or 2.24E, or say --positive=east"},
      {"180", AngleKind::longitude, BareSign::refused, 0,
       "write 180E or 180W, or say --positive=east"},
      {"19\u00B030'", AngleKind::longitude, BareSign::refused, 0,
       "write 19\u00B030'E or 19\u00B030'W, or say --positive=east"},
      {"3", AngleKind::declination, BareSign::refused, 0, "write 3E or 3W, or say --positive=east"},
      {"3", AngleKind::declination, BareSign::east, 3, ""},
      {"3", AngleKind::declination, BareSign::west, -3, ""},
      // The range is checked first: no advice on writing what cannot be.
      {"400", AngleKind::longitude, BareSign::refused, 0, "beyond 360\u00B0"},
      // A latitude needs no letter: north positive.
      {"-33.9", AngleKind::latitude, BareSign::refused, -33.9, ""},
  };
  for (const Case& c : cases) {
    const auto value = check_angle(c.text, c.kind, c.bare);
    EXPECT_EQ(value.error, c.error) << c.text;
    // The bare flag marks just the errors that a letter or --positive would cure. The 400 row is
    // bare as well, but its range error must leave the flag unset.
    EXPECT_EQ(value.bare, !c.error.empty() && c.error.starts_with("write")) << c.text;
    if (c.error.empty()) {
      // A tolerance rather than equality, since wrapping and the minutes and seconds arithmetic
      // can leave rounding in the last digits.
      EXPECT_NEAR(value.degrees, c.east, 1e-12) << c.text;
    }
  }
}

// What one run left behind: its exit status and the complete text of each output stream, so tests
// can compare whole outputs.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The sample elements of the source tree, as the file "geo.tle".
std::string sample_elements() {
  // SAMPLE_ELEMENTS has to be a string literal macro set by the build, as it is joined to the file
  // name at compile time. Binary mode keeps the line endings as stored. If the file does not open,
  // the result is an empty string and nothing is reported here.
  std::ifstream file(SAMPLE_ELEMENTS "/geo-sample.tle", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the program once in a console of its own, so no files, variables or input carry over
// between calls. The arguments are taken by value because one is added to them; they are views, so
// the text behind them must outlive the call.
Outcome run(std::vector<std::string_view> args,
            std::map<std::string, std::string, std::less<>> variables = {},
            std::string input = {}) {
  FakeConsole console;
  console.files["geo.tle"] = sample_elements();
  console.variables = std::move(variables);
  console.input = std::move(input);
  // A fixed time makes the output of separate runs comparable byte for byte. Put at the front, it
  // leaves the order of the test's own arguments as written, which some tests depend on.
  args.insert(args.begin(), "--time=2026-12-24T12:00Z");
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

// The site written with its letters: what every other spelling must give.
const Outcome kManchester = run({"28.2E", "2.24W", "53.48N"});

TEST(BareLongitudes, EveryPlaceALongitudeIsGivenRefusesABareOne) {
  // kManchester is computed during static initialisation, outside any test, so its success is
  // asserted here.
  ASSERT_EQ(kManchester.status, 0) << kManchester.err;
  // Shared by the rows whose bare number is 28.2; the others spell out their own advice. The
  // newline is part of it because kTry is appended directly after.
  const std::string fix = ": write 28.2E or 28.2W, or say --positive=east\n";
  struct Case {
    const char* name;
    Outcome outcome;
    std::string err;
  };
  // Each row leaves a single longitude or declination bare and letters the rest, so the message
  // must name exactly that place. With elements loaded, plain digits such as 75 could also be
  // meant as a satellite number, and the advice then adds the #75 spelling.
  const Case cases[] = {
      {"the satellite", run({"28.2", "2.24W", "53.48N"}), "satellite longitude \"28.2\"" + fix},
      {"the observer", run({"28.2E", "-2.24", "53.48N"}),
       "observer longitude \"-2.24\": write 2.24W or 2.24E, or say --positive=east\n"},
      {"ICBM_LONG", run({"28.2E"}, {{"ICBM_LONG", "28.2"}, {"ICBM_LAT", "53.48N"}}),
       "ICBM_LONG \"28.2\"" + fix},
      {"--list's site", run({"--list", "-e", "geo.tle", "28.2", "53.48N"}),
       "observer longitude \"28.2\"" + fix},
      {"--declination", run({"-d", "28.2", "28.2E", "2.24W", "53.48N"}),
       "--declination \"28.2\"" + fix},
      {"digits with elements", run({"-e", "geo.tle", "75", "2.24W", "53.48N"}),
       "satellite longitude \"75\": write 75E or 75W, or say --positive=east (the satellite "
       "numbered 75 is #75)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome.status, 2) << c.name;
    // Nothing may reach standard output before the refusal.
    EXPECT_EQ(c.outcome.out, "") << c.name;
    EXPECT_EQ(c.outcome.err, "dishpoint: " + c.err + kTry) << c.name;
  }
}

TEST(BareLongitudes, ABatchRefusesTheLineAndRunsTheRest) {
  const Outcome batch = run({"-b", "-f", "text"}, {},
                            "28.2E 2.24W 53.48N\n28.2 2.24W 53.48N\n28.2E 2.24 53.48N\n"
                            "28.2E 2.24W 53.48N\n");
  // 1 rather than the 2 of a refused command line: some records failed, but the run itself went
  // through.
  EXPECT_EQ(batch.status, 1);
  // Every line a record: the refused ones with their error in place.
  EXPECT_EQ(batch.out, "Line:             1\n" + kManchester.out +
                           "\nLine:             2\n"
                           "Error:            satellite longitude \"28.2\": write 28.2E or 28.2W, "
                           "or say --positive=east\n"
                           "\nLine:             3\n"
                           "Error:            observer longitude \"2.24\": write 2.24E or 2.24W, "
                           "or say --positive=east\n"
                           "\nLine:             4\n" +
                           kManchester.out);
  // The same messages go to standard error in input order, each with its line number.
  EXPECT_EQ(batch.err,
            "dishpoint: line 2: satellite longitude \"28.2\": write 28.2E or 28.2W, or say "
            "--positive=east\n"
            "dishpoint: line 3: observer longitude \"2.24\": write 2.24E or 2.24W, or say "
            "--positive=east\n");
  // The option on the command line governs the longitudes read from the input too: -2.24 counts as
  // 2.24W, and the bare latitude 53.48 is north as usual.
  const Outcome east = run({"-b", "-f", "text", "--positive=east"}, {}, "28.2 -2.24 53.48\n");
  EXPECT_EQ(east.status, 0) << east.err;
  EXPECT_EQ(east.out, "Line:             1\n" + kManchester.out);
}

TEST(BareLongitudes, PositiveSaysHowTheyCountForTheRun) {
  // Four spellings of one site and satellite: under west, -28.2 is 28.2E and 2.24 is 2.24W. The
  // second row puts the option after the operands, so the numbers cannot be settled until the
  // whole command line has been read.
  for (const auto& args : std::vector<std::vector<std::string_view>>{
           {"--positive=east", "28.2", "-2.24", "53.48"},
           {"28.2", "-2.24", "53.48", "--positive", "east"},
           {"--positive=west", "-28.2", "2.24", "53.48N"},
           {"--positive=west", "28.2E", "2.24W", "53.48N"},  // the letters still say it
       }) {
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kManchester.out) << args[0];
  }
  // The rule reaches a longitude from the environment as well as the operand.
  const Outcome environment =
      run({"--positive=east", "28.2"}, {{"ICBM_LONG", "-2.24"}, {"ICBM_LAT", "53.48"}});
  EXPECT_EQ(environment.out, kManchester.out) << environment.err;
  // A declination, too, whichever comes first.
  EXPECT_EQ(run({"-d", "3", "--positive=east", "28.2E", "2.24W", "53.48N"}).out,
            run({"-d", "3E", "28.2E", "2.24W", "53.48N"}).out);
  EXPECT_EQ(run({"--positive=west", "-d", "3", "28.2E", "2.24W", "53.48N"}).out,
            run({"-d", "3W", "28.2E", "2.24W", "53.48N"}).out);
  // An unknown value is refused even though every longitude here has its letter and would not need
  // the option.
  const Outcome wrong = run({"--positive=north", "28.2E", "2.24W", "53.48N"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "dishpoint: --positive \"north\": not east or west\n" + kTry);
}

// The pair has latitude first, the reverse of the two-operand order, and its bare -2.24 passes
// without --positive because the form itself means east positive. Blanks around either number are
// allowed.
TEST(MapSites, OneOperandLatLonIsTheSiteAsAMapWritesIt) {
  for (const std::string_view site : {"53.48,-2.24", "53.48, -2.24", " 53.48 , -2.24 "}) {
    const Outcome outcome = run({"28.2E", site});
    EXPECT_EQ(outcome.status, 0) << site << ": " << outcome.err;
    EXPECT_EQ(outcome.out, kManchester.out) << site;
  }
  // South and east: Sydney, against its lettered spelling.
  EXPECT_EQ(run({"156E", "-33.87,151.21"}).out, run({"156E", "151.21E", "33.87S"}).out);
  // --list takes no satellite, so here the pair is the sole operand.
  EXPECT_EQ(run({"--list", "-e", "geo.tle", "53.48,-2.24"}).out,
            run({"--list", "-e", "geo.tle", "2.24W", "53.48N"}).out);
  // A site that starts with a minus is an operand, not an option.
  EXPECT_EQ(run({"-f", "json", "156E", "-33.87,151.21"}).status, 0);
}

TEST(MapSites, AWrongOneSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    std::string err;
  };
  // The first three rows break the form: a letter, a missing longitude, a third number. The next
  // two break the range, which is tighter here than for a lone longitude: -181 is refused in a
  // pair, while 190 alone is accepted and wrapped. The last two show that nothing may follow the
  // pair, with a longer hint under --list.
  const Case cases[] = {
      {{"28.2E", "53.48,2.24W"},
       "observer position \"53.48,2.24W\": not LAT,LON in signed decimal degrees, east positive "
       "(53.48,-2.24)"},
      {{"28.2E", "53.48,"},
       "observer position \"53.48,\": not LAT,LON in signed decimal degrees, east positive "
       "(53.48,-2.24)"},
      {{"28.2E", "1,2,3"},
       "observer position \"1,2,3\": not LAT,LON in signed decimal degrees, east positive "
       "(53.48,-2.24)"},
      {{"28.2E", "91,2"}, "observer position \"91,2\": a latitude beyond 90\u00B0"},
      {{"28.2E", "-9,-181"}, "observer position \"-9,-181\": a longitude beyond 180\u00B0"},
      {{"28.2E", "53.48,-2.24", "0"}, "extra operand \"0\" (LAT,LON is the whole site)"},
      {{"--list", "-e", "geo.tle", "53.48,-2.24", "0"},
       "extra operand \"0\" (LAT,LON is the whole site; --list takes no SATELLITE)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2) << c.err;
    // The rows hold the message without its line end, so the newline is added here.
    EXPECT_EQ(outcome.err, "dishpoint: " + c.err + "\n" + kTry);
  }
}

}  // namespace
