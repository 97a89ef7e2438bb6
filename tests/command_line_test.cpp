// The shell's conventions on dishpoint's command line: "-" for standard
// input, the last of a repeated option, the nearest of a mistyped word,
// options that would do nothing refused, completion scripts of every option.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/edit_distance.h"
#include "dishpoint/cli/completions.h"
#include "dishpoint/cli/options.h"
#include "dishpoint/model/suggest.h"
#include "dishpoint_runs.h"

namespace {

using lookangle::edit_distance;
using lookangle::edit_distance_within;

// The whole distance is the same in either direction, so it is checked with the arguments both
// ways round. The distance within is checked one way, since the first word is sought inside the
// second and the text around the part it matches costs nothing.
TEST(EditDistance, CountsTheFewestEdits) {
  struct Case {
    std::string_view a, b;
    // The whole distance can't be less than the difference in length: "inclinde" has 8 letters and
    // "sampleinclined64.5e" has 19, so 11 insertions are the floor, and they suffice. Within, just
    // the part "inclined" counts, one swap away.
    std::size_t distance, within;
  };
  // Worked by hand: each change named.
  const std::vector<Case> cases{
      {"frequncy", "frequency", 1, 1},  // an "e" left out
      {"hieght", "height", 1, 1},       // "ie" for "ei": one swap
      {"kitten", "sitting", 3, 2},      // k/s, e/i, and a "g" more (free within)
      {"", "mask", 4, 0},               // four letters in; nothing to find in it
      {"mask", "mask", 0, 0},
      // Whole: "sample" and "e64.5" put in, the "e" kept as the last; within: a swap.
      {"inclinde", "sampleinclined64.5e", 11, 1},
      {"xyz", "abc", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " " << c.a;
    EXPECT_EQ(edit_distance_within(c.a, c.b), c.within) << c.a << " in " << c.b;
  }
}

// Stops short of the visible arc, because that line depends on the mask and the case that uses
// this text sets one. The figures can be checked by hand: 0:7:12W is 7/60 + 12/3600 = 0.12°, and
// 38751.9 km at 299792.458 km/s takes 129.26 ms.
const std::string kLook =
    "Satellite:        19.20°E\n"
    "Observer:         51.5000°N 0.1200°W, 0 m\n"
    "Time:             2026-12-24T12:00:00Z\n"
    "Elevation:        28.36°\n"
    "Azimuth:          155.85° true, 154.61° magnetic (WMM2025 declination 1.25°E)\n"
    "LNB skew:         -14.88° (turn the LNB 14.9° anticlockwise, seen from behind the dish)\n"
    "Range:            38751.9 km\n"
    "Delay:            129.26 ms\n";

// A row holds a label, the arguments, the expected output, the expected errors and the exit
// status. A refused command line writes no output and ends with 2. The table is built before main
// and reads kLook, which therefore has to be defined above it. In the row of repeated options, -m
// 5 has to win over --mask=40 for the arc line to come out as written, so the short and long
// spellings must count as one option.
const std::vector<Run> kRuns{
    {"a slip of the finger",
     {"--frequncy=12", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: unknown option \"--frequncy\": did you mean --frequency?\n" + kTry,
     2},
    {"a letter left out",
     {"--mak=3", "19.2E"},
     "",
     "dishpoint: unknown option \"--mak\": did you mean --mask?\n" + kTry,
     2},
    {"nothing near", {"--frob", "19.2E"}, "", "dishpoint: unknown option \"--frob\"\n" + kTry, 2},
    {"--step without --track",
     {"--step=1h", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --step sets the time between the looks of --track: give --track, or leave "
     "--step out\n" +
         kTry,
     2},
    {"--title without --svg",
     {"--title=Smith", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --title names the sky chart: give --svg=FILE too\n" + kTry,
     2},
    {"--svg with --rotctld",
     {"--track=1h", "--rotctld=127.0.0.1:4533", "-s", "x.svg", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --rotctld drives the rotator and draws no chart: leave --svg out\n" + kTry,
     2},
    {"--format with --svg=-",
     {"-f", "json", "-s", "-", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --svg=- writes the chart in place of the report: --format has nothing to "
     "shape\n" +
         kTry,
     2},
    {"--obstacle with --list's table",
     {"-e", "none.tle", "--list", "--obstacle=10:2", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --obstacle is not shown in --list's table: use --format=json or --format=csv "
     "with it\n" +
         kTry,
     2},
    {"--max-age without elements",
     {"--max-age=3", "19.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --max-age limits the age of elements, and none are loaded: run dishpoint "
     "--update, give --elements or set DISHPOINT_ELEMENTS, or leave --max-age out\n" +
         kTry,
     2},
    {"standard input for --batch and --elements",
     {"-b", "-e", "-"},
     "",
     "dishpoint: standard input can be read once: --batch and --elements=- both ask for it "
     "(give one of them a file)\n" +
         kTry,
     2},
    {"the last of a repeated option counts",
     {"-t", "2000-01-01", "--mask=40", "-f", "json", "--time=2026-12-24T12:00Z", "-m", "5",
      "--format=text", "19.2E", "0:7:12W", "51:30N"},
     kLook + "Visible arc:      67.8°W to 67.6°E\n",
     "",
     0},
    {"--completions answers the whole line",
     {"--completions=fish", "--frob"},
     lookangle::dish::completion_script("fish"),
     "",
     0},
    {"a shell it does not know",
     {"--completions=tcsh"},
     "",
     "dishpoint: --completions \"tcsh\": not one of bash, zsh, fish\n" + kTry,
     2},
};

TEST(CommandLineConventions, RunsGiveTheirExactOutputAndStatus) { expect_runs(kRuns); }

TEST(CommandLineConventions, AMinusReadsStandardInput) {
  FakeConsole elements;
  // A name line, then the two lines of its set. The epoch 26354.25 is day 354.25 of 2026, 20
  // December at 06:00 UTC, 4.25 days before the time asked. Each numbered line ends in the sum of
  // its digits modulo 10, here 3 and 6, so a changed field needs a new last digit.
  elements.input =
      "SAMPLE STATIONARY 19.2E\n"
      "1 99901U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  9993\n"
      "2 99901   0.0412 278.1203 0001850 301.4467 338.4738  1.00271200 14126\n";
  const std::vector<std::string_view> by_name{"-t",   "2026-12-24T12:00Z", "-e",      "-",     "-f",
                                              "json", "stationary",        "0:7:12W", "51:30N"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(elements, by_name), 0) << elements.errors;
  // The query is a lower-case part of the name, so the full name in the output shows that the set
  // came from standard input and was picked by name.
  EXPECT_NE(elements.output.find(R"("name":"SAMPLE STATIONARY 19.2E")"), std::string::npos);

  FakeConsole horizon;
  horizon.input = "0 40\n180 40\n";  // a wall all round, 40° high
  const std::vector<std::string_view> walled{"-t",    "2026-12-24T12:00Z", "--horizon=-",
                                             "19.2E", "0:7:12W",           "51:30N"};
  // A blocked satellite is still an answered question, hence status 0.
  EXPECT_EQ(lookangle::dish::run_dishpoint(horizon, walled), 0) << horizon.errors;
  // Both points have one height, so the horizon is 40° at the satellite's azimuth of 155.85° as
  // well. The satellite stands at 28.36°, below that.
  EXPECT_NE(horizon.output.find("Horizon:          40.00° at the satellite's azimuth: blocked"),
            std::string::npos)
      << horizon.output;

  FakeConsole bad;
  bad.input = "0 40\nwall\n";
  EXPECT_EQ(lookangle::dish::run_dishpoint(bad, walled), 2);
  EXPECT_TRUE(bad.errors.starts_with("dishpoint: standard input:2: ")) << bad.errors;
}

// The scripts are compared with the option table itself, so an option added to the table but
// missing from a script fails here with no change to the test.
TEST(CompletionScripts, OfferEveryOptionOfTheTable) {
  for (const std::string_view shell : {"bash", "zsh", "fish"}) {
    const std::string script = lookangle::dish::completion_script(shell);
    // ASSERT leaves the test at once, so an empty script gives one failure instead of one for each
    // option.
    ASSERT_FALSE(script.empty()) << shell;
    for (const auto& rule : lookangle::dish::option_table()) {
      const std::string name(rule.long_name);
      // fish declares a long option as -l and the bare name, where the other two spell out the
      // dashes.
      const std::string written = shell == "fish" ? "-l " + name : "--" + name;
      EXPECT_NE(script.find(written), std::string::npos) << shell << " lacks --" << name;
    }
  }
  // An unknown shell gives empty text here; the refusal with status 2 is checked in kRuns.
  EXPECT_EQ(lookangle::dish::completion_script("tcsh"), "");
}

}  // namespace
