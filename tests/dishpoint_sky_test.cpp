// dishpoint's element files as a run meets them: entries skipped and named,
// files refused, propagation that fails, and the environment's default.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

const std::string kStationary =
    "SAMPLE STATIONARY 19.2E\n"
    "1 99901U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  9993\n"
    "2 99901   0.0412 278.1203 0001850 301.4467 338.4738  1.00271200 14126\n";

// The same set with line 2's checksum wrong (9 for 6).
const std::string kBadChecksum =
    "SAMPLE INCLINED 64.5E\n"
    "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
    "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65719\n";

// A low orbit whose perigee is under the ground: SGP4 finds it decayed
// within the hour (a verification set of the propagator).
const std::string kDecaying =
    "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string_view>& args, const std::string& file_text,
            const char* variable = nullptr) {
  FakeConsole console;
  console.files["geo.tle"] = file_text;
  if (variable != nullptr) {
    console.variables["DISHPOINT_ELEMENTS"] = variable;
  }
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

TEST(DishpointElements, ABadEntryIsNamedAndSkippedAndTheRestLoad) {
  const auto outcome =
      run({"-e", "geo.tle", "-f", "csv", "stationary", "0", "51N"}, kBadChecksum + kStationary);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(':', 20)), "dishpoint: geo.tle:1");
  EXPECT_NE(outcome.out.find(",SAMPLE STATIONARY 19.2E,99901,2026-901A,"), std::string::npos);
  // The skipped set is not there to be found.
  EXPECT_EQ(run({"-e", "geo.tle", "inclined", "0", "51N"}, kBadChecksum + kStationary).status, 2);
}

TEST(DishpointElements, AFileThatIsNoElementFileIsRefused) {
  const auto outcome = run({"-e", "geo.tle", "19.2E", "0", "51N"}, "hello\nworld\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.err.starts_with("dishpoint: elements \"geo.tle\": ")) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

TEST(DishpointElements, APropagationFailureRefusesTheLookWithSgp4sReason) {
  const auto outcome =
      run({"-e", "geo.tle", "--max-age=none", "--time=2005-11-29T01:30Z", "28872", "0", "51N"},
          kDecaying);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(
      outcome.err.starts_with("dishpoint: unnamed (28872): SGP4 fails at "
                              "2005-11-29T01:30:00Z: "))
      << outcome.err;
}

TEST(DishpointElements, TheEnvironmentNamesTheDefaultFileAndAnOptionReplacesIt) {
  EXPECT_EQ(run({"stationary", "0", "51N"}, kStationary, "geo.tle").status, 0);
  // --elements replaces the default: the variable's file is not read.
  EXPECT_EQ(run({"-e", "geo.tle", "stationary", "0", "51N"}, kStationary, "missing.tle").status, 0);
  EXPECT_EQ(run({"stationary", "0", "51N"}, kStationary, "missing.tle").status, 2);
}

// A chart written over one of the run's inputs would lose it: refused, under
// whatever name the input goes by, before anything is read or written.
TEST(DishpointOutputs, AChartOverAnInputFileIsRefusedAndNothingIsWritten) {
  struct Case {
    std::vector<std::string_view> args;
    const char* variable;  // DISHPOINT_ELEMENTS, when not null
    std::string err;
  };
  const std::string fix = ": the chart would replace it; give --svg another file\n";
  const Case cases[] = {
      {{"-e", "geo.tle", "-s", "geo.tle", "stationary", "0", "51N"},
       nullptr,
       R"(--svg "geo.tle" is the element file "geo.tle")" + fix},
      {{"-e", "other.tle", "-e", "geo.tle", "--svg=link.tle", "stationary", "0", "51N"},
       nullptr,
       R"(--svg "link.tle" is the element file "geo.tle")" + fix},
      {{"--svg=./geo.tle", "stationary", "0", "51N"},
       "geo.tle",
       R"(--svg "./geo.tle" is the element file "geo.tle")" + fix},
      {{"--horizon=h.txt", "--svg=h.txt", "19.2E", "0", "51N"},
       nullptr,
       R"(--svg "h.txt" is the horizon profile "h.txt")" + fix},
      {{"--list", "-e", "geo.tle", "-s", "geo.tle", "0", "51N"},
       nullptr,
       R"(--svg "geo.tle" is the element file "geo.tle")" + fix},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    console.files = {
        {"geo.tle", kStationary}, {"other.tle", kStationary}, {"h.txt", "0 5\n180 5\n"}};
    console.links = {{"link.tle", "geo.tle"}, {"./geo.tle", "geo.tle"}};
    const auto before = console.files;
    if (c.variable != nullptr) {
      console.variables["DISHPOINT_ELEMENTS"] = c.variable;
    }
    EXPECT_EQ(lookangle::dish::run_dishpoint(console, c.args), 2) << c.err;
    EXPECT_EQ(console.errors, "dishpoint: " + c.err + "Try 'dishpoint --help'.\n");
    EXPECT_EQ(console.files, before) << c.err;
    EXPECT_EQ(console.output, "");
  }
  // Another file, or standard output, is drawn on as before.
  FakeConsole console;
  console.files = {{"geo.tle", kStationary}};
  const std::vector<std::string_view> args{"-e",         "geo.tle", "-s", "sky.svg",
                                           "stationary", "0",       "51N"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0) << console.errors;
  EXPECT_TRUE(console.files["sky.svg"].starts_with("<?xml"));
  EXPECT_EQ(console.files["geo.tle"], kStationary);
}

}  // namespace
