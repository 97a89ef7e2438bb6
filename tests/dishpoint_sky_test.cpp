// dishpoint's element files as a run meets them: entries skipped and named,
// files refused, propagation that fails, and the environment's default.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/satellite_orbit.h"
#include "dishpoint/program.h"
#include "fake_console.h"
#include "sky/earth.h"
#include "sky/sgp4.h"
#include "sky/sidereal.h"

namespace {

const std::string kStationary =
    "SAMPLE STATIONARY 19.2E\n"
    "1 99901U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  9993\n"
    "2 99901   0.0412 278.1203 0001850 301.4467 338.4738  1.00271200 14126\n";

// The same set with line 2's checksum wrong (9 for 8).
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
  // Named at the line at fault, line 2 of the set.
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(':', 20)), "dishpoint: geo.tle:3");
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

// The inclined sample (5.19°), with its checksum right.
const std::string kInclined =
    "SAMPLE INCLINED 64.5E\n"
    "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
    "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65718\n";

// Both samples' epoch, 2026-12-20T06:00:00Z (day 354.25 of 2026).
constexpr double kEpoch = 1797746400;

std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The number after the `n`th (from 0) `key` in `text`.
double number_after(const std::string& text, std::string_view key, std::size_t n) {
  std::size_t at = text.find(key);
  for (std::size_t i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find(key, at + 1);
  }
  EXPECT_NE(at, std::string::npos) << key << " " << n;
  return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

// A look's age is held to --max-age before the epoch as after it, and the
// message shows the digits by which it exceeds the limit.
TEST(ElementAge, HeldBothWaysAroundTheEpochWithTheDigitsThatExceed) {
  struct Case {
    const char* max_age;
    const char* time;
    const char* error;  // empty: the look is given
  };
  // The inclined sample: a stationary one takes its slot instead (below).
  const std::string who = "dishpoint: elements of SAMPLE INCLINED 64.5E (99902) are ";
  for (const Case& c : {
           Case{"--max-age=30", "--time=2027-01-19T06:00Z", ""},  // 30 days after: the limit
           Case{"--max-age=30", "--time=2026-11-20T06:00Z", ""},  // 30 days before
           // 30 days and 57 min 36 s: 30.04 days.
           Case{"--max-age=30", "--time=2027-01-19T06:57:36Z",
                "30.04 days from 2027-01-19T06:57:36Z (more than --max-age=30)"},
           // 30 days and 1 h before: 30.0417 days.
           Case{"--max-age=30", "--time=2026-11-20T05:00Z",
                "30.04 days from 2026-11-20T05:00:00Z (more than --max-age=30)"},
           // One second before: 30.0000116 days.
           Case{"--max-age=30", "--time=2026-11-20T05:59:59Z",
                "30.00001 days from 2026-11-20T05:59:59Z (more than --max-age=30)"},
           // 12 h 1 min before: 0.500694 days.
           Case{"--max-age=0.5", "--time=2026-12-19T17:59Z",
                "0.501 days from 2026-12-19T17:59:00Z (more than --max-age=0.5)"},
           Case{"--max-age=1.25", "--time=2026-12-19T00:00Z", ""},  // 30 h before
           // 31 h before: 1.2917 days.
           Case{"--max-age=1.25", "--time=2026-12-18T23:00Z",
                "1.29 days from 2026-12-18T23:00:00Z (more than --max-age=1.25)"},
       }) {
    const auto outcome =
        run({"-e", "geo.tle", c.max_age, c.time, "inclined", "0", "51N"}, kInclined);
    const std::string error = c.error;
    EXPECT_EQ(outcome.status, error.empty() ? 0 : 1) << c.time;
    EXPECT_EQ(outcome.err, error.empty() ? "" : who + error + "\n") << c.time;
  }
}

// Beyond --max-age a stationary satellite is at its slot: the mean of its
// sub-satellite longitudes over the sidereal day from its epoch, on the
// equator, at the geostationary radius, here worked out from SGP4 itself
// at every minute of that day and averaged on the circle: within the day's
// longitudes, and within 0.0001° of their mean (the mean longitude of the
// elements less the sidereal time, 19.2000°E here, is 0.0177° from it).
TEST(ElementAge, AStationarySatelliteTakesItsSlotBeyondTheLimit) {
  lookangle::sky::ElementSet set;
  set.epoch = {kEpoch};
  set.mean_motion = 1.00271200;
  set.eccentricity = 0.0001850;
  set.inclination = 0.0412;
  set.raan = 278.1203;
  set.argument_of_perigee = 301.4467;
  set.mean_anomaly = 338.4738;
  const auto init = lookangle::sky::sgp4_init(set);
  ASSERT_TRUE(init.ok());
  constexpr int kSamples = 1436;  // a minute apart
  double east = 0;
  double north = 0;
  double least = 180;
  double most = -180;
  for (int i = 0; i < kSamples; ++i) {
    const lookangle::sky::Instant t{kEpoch + i * lookangle::sky::kSiderealDay / kSamples};
    const auto state = lookangle::sky::propagate(init.propagator, t);
    ASSERT_TRUE(state.ok());
    const auto at = lookangle::sky::teme_to_earth_fixed(state.state.position_km, t);
    const double longitude = std::atan2(at.y, at.x);
    east += std::cos(longitude);
    north += std::sin(longitude);
    least = std::min(least, longitude * 180 / std::numbers::pi);
    most = std::max(most, longitude * 180 / std::numbers::pi);
  }
  const double slot = std::atan2(north, east) * 180 / std::numbers::pi;
  ASSERT_LT(most - least, 0.2);  // no turn through ±180° to mind
  // The figure every look beyond the limit takes: a look 94 days on.
  const auto late = run({"-e", "geo.tle", "--time=2027-03-24T12:00Z", "-f", "json", "stationary",
                         "0:7:12W", "51:30N"},
                        kStationary);
  ASSERT_EQ(late.status, 0) << late.err;
  const double taken = number_after(late.out, R"({"satellite":{"longitude":)", 0);
  EXPECT_GE(taken, least);
  EXPECT_LE(taken, most);
  constexpr double kSampling = 1e-4;  // degrees: 5-minute samples against 1-minute ones
  EXPECT_NEAR(taken, slot, kSampling);
  constexpr double kSlotTolerance = 0.02;  // degrees: SDP4's periodic terms
  std::array<char, 32> slot_text{};
  static_cast<void>(std::snprintf(slot_text.data(), slot_text.size(), "%.4f", slot));
  std::string at_its_slot = ": at its slot, ";
  at_its_slot += slot_text.data();
  at_its_slot += "\u00B0E on the equator\n";

  // Looks at 29, 29.5, 30, 30.5 and 31 days from the epoch: the last two at the slot.
  const auto outcome = run({"-e", "geo.tle", "--time=2027-01-18T06:00Z", "--track=2d", "--step=12h",
                            "-f", "json", "stationary", "0:7:12W", "51:30N"},
                           kStationary);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The look's own, and the first three of the track.
  EXPECT_EQ(count_of(outcome.out, R"("position":"elements")"), 4U);
  EXPECT_EQ(count_of(outcome.out, R"("position":"station-kept")"), 2U);
  const lookangle::sky::Observer london({51.5, -0.12, 0});
  const auto at_slot = london.look_at(lookangle::sky::geostationary_position(slot));
  for (const std::size_t row : {3U, 4U}) {
    // The track's elevations follow the look's own ("elevation" first).
    EXPECT_NEAR(number_after(outcome.out, R"("elevation":)", row + 1), at_slot.elevation,
                kSlotTolerance);
    EXPECT_NEAR(number_after(outcome.out, R"("range_km":)", row + 1), at_slot.range_km, 10);
  }
  // At a slot the satellite stands still: the two looks are one.
  EXPECT_EQ(number_after(outcome.out, R"("elevation":)", 4),
            number_after(outcome.out, R"("elevation":)", 5));
  EXPECT_EQ(number_after(outcome.out, R"("azimuth":)", 4),
            number_after(outcome.out, R"("azimuth":)", 5));
  // The rows within the limit are the elements' own.
  const auto unlimited =
      run({"-e", "geo.tle", "--max-age=none", "--time=2027-01-18T06:00Z", "--track=2d",
           "--step=12h", "-f", "json", "stationary", "0:7:12W", "51:30N"},
          kStationary);
  for (const std::size_t row : {0U, 1U, 2U}) {
    EXPECT_EQ(number_after(outcome.out, R"("elevation":)", row + 1),
              number_after(unlimited.out, R"("elevation":)", row + 1));
  }
  // The text says from when.
  const auto text = run({"-e", "geo.tle", "--time=2027-01-18T06:00Z", "--track=2d", "--step=12h",
                         "stationary", "0:7:12W", "51:30N"},
                        kStationary);
  EXPECT_NE(text.out.find("\nStation-kept:     from 2027-01-19T06:00:00Z, beyond --max-age=30" +
                          at_its_slot),
            std::string::npos)
      << text.out;
  EXPECT_EQ(count_of(text.out, "Station-kept"), 1U);
  // Before the epoch: until when. (The date of --sun-bearing began 30.25
  // days before it.)
  const auto before = run({"-e", "geo.tle", "--time=2026-11-20T08:00Z", "--sun-bearing",
                           "stationary", "0:7:12W", "51:30N"},
                          kStationary);
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("\nStation-kept:     until 2026-11-20T06:00:00Z, beyond --max-age=30" +
                            at_its_slot),
            std::string::npos)
      << before.out;
  // A year's outages from 4 days after the epoch: the spring's at the slot.
  const auto outages = run({"-e", "geo.tle", "--time=2026-12-24T12:00Z", "--beamwidth=2",
                            "--sun-outage", "-f", "csv", "stationary", "0:7:12W", "51:30N"},
                           kStationary);
  ASSERT_EQ(outages.status, 0) << outages.err;
  EXPECT_EQ(count_of(outages.out, ",elements\n"), 0U);
  EXPECT_GT(count_of(outages.out, ",station-kept\n"), 5U);
}

// A single look beyond the limit at a stationary satellite is at its slot,
// as a track through the same instant is, and says so in every format;
// within the limit, a run that goes beyond it says the look's position is
// the elements'.
TEST(ElementAge, ALookBeyondTheLimitIsStationKeptAndSaysSo) {
  struct Case {
    const char* time;
    const char* format;
    std::vector<std::string> said;
  };
  const std::string at_slot = "\u00B0E 0.0000\u00B0, 42164.2 km from the Earth's centre\n";
  for (
      const Case& c : {
          Case{"--time=2027-03-24T12:00Z",
               "text",
               {"\nStation-kept:     from 2027-01-19T06:00:00Z, beyond --max-age=30: at its slot, ",
                at_slot}},
          Case{
              "--time=2026-09-16T12:00Z",
              "text",
              {"\nStation-kept:     until 2026-11-20T06:00:00Z, beyond --max-age=30: at its slot, ",
               at_slot}},
          Case{"--time=2027-03-24T12:00Z",
               "json",
               {R"(,"latitude":0,"radius_km":42164.1)", R"(},"position":"station-kept",)"}},
          Case{"--time=2027-03-24T12:00Z",
               "csv",
               {",satellite_class,position,", ",stationary,station-kept,"}},
      }) {
    const auto outcome = run(
        {"-e", "geo.tle", c.time, "-f", c.format, "stationary", "0:7:12W", "51:30N"}, kStationary);
    EXPECT_EQ(outcome.status, 0) << c.time << " " << c.format << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "");
    for (const std::string& said : c.said) {
      EXPECT_NE(outcome.out.find(said), std::string::npos) << c.format << ": " << said << "\n"
                                                           << outcome.out;
    }
  }
  // Within the limit, a track beyond it: the look's own position is the elements'.
  const auto within = run({"-e", "geo.tle", "--time=2027-01-18T06:00Z", "--track=2d", "--step=12h",
                           "-f", "json", "stationary", "0:7:12W", "51:30N"},
                          kStationary);
  EXPECT_NE(within.out.find(R"(},"position":"elements","observer")"), std::string::npos)
      << within.out;
  // Without a look beyond the limit, no word of it (nor a column).
  for (const char* format : {"json", "csv"}) {
    const auto plain = run({"-e", "geo.tle", "--time=2026-12-24T12:00Z", "-f", format, "stationary",
                            "0:7:12W", "51:30N"},
                           kStationary);
    EXPECT_EQ(plain.out.find("position"), std::string::npos) << plain.out;
  }
}

// Any other class is refused where the run's instants go beyond the limit,
// after the epoch or before it.
TEST(ElementAge, AnotherClassIsRefusedBeyondTheLimit) {
  const std::string cover =
      "dishpoint: elements of SAMPLE INCLINED 64.5E (99902) cover 2026-11-20T06:00:00Z to "
      "2027-01-19T06:00:00Z (--max-age=30), and the run looks ";
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  for (const Case& c : {
           Case{{"--time=2026-12-24T12:00Z", "--beamwidth=3", "--sun-outage"},
                cover + "as late as 2027-12-24T12:00:00Z (the Sun outages' 365 days): give "
                        "elements nearer that time, or --max-age=none\n"},
           Case{{"--time=2027-01-18T06:00Z", "--track=25h", "--step=1h"},
                cover + "as late as 2027-01-19T07:00:00Z (the track): give elements nearer "
                        "that time, or --max-age=none\n"},
           // 29.9 days before the epoch, but its date began 30.25 days before.
           Case{{"--time=2026-11-20T08:00Z", "--sun-bearing"},
                cover + "as early as 2026-11-20T00:00:00Z (--sun-bearing's day): give "
                        "elements nearer that time, or --max-age=none\n"},
       }) {
    std::vector<std::string_view> args{"-e", "geo.tle"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const std::string_view operand : {"inclined", "0:7:12W", "51:30N"}) {
      args.push_back(operand);
    }
    const auto outcome = run(args, kInclined);
    EXPECT_EQ(outcome.status, 1) << c.error;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.error);
    args.insert(args.begin(), "--max-age=none");
    EXPECT_EQ(run(args, kInclined).status, 0) << c.error;
  }
  // Ending on the limit is within it; a minute more is not.
  EXPECT_EQ(run({"-e", "geo.tle", "--time=2027-01-18T06:00Z", "--track=1d", "--step=1h", "inclined",
                 "0:7:12W", "51:30N"},
                kInclined)
                .status,
            0);
  EXPECT_EQ(run({"-e", "geo.tle", "--time=2027-01-18T06:00Z", "--track=1441m", "--step=1h",
                 "inclined", "0:7:12W", "51:30N"},
                kInclined)
                .status,
            1);
}

// A track below the mask or the horizon loses the satellite, whatever the beam.
TEST(DishpointTrack, BelowTheMaskOrTheHorizonLosesTheSatellite) {
  struct Case {
    std::vector<std::string_view> args;
    const char* verdict;
  };
  for (const Case& c : {
           // 19.2°E from 40°N 100°W is on the far side of the Earth (about -29.5°).
           Case{{"--beamwidth=3", "19.2E", "100W", "40N"},
                "Fixed dish:       loses the satellite: below the horizon from "
                "2026-12-24T12:00:00Z to 2026-12-24T13:00:00Z\n"},
           Case{{"19.2E", "100W", "40N"},
                "Fixed dish:       loses the satellite: below the horizon from "
                "2026-12-24T12:00:00Z to 2026-12-24T13:00:00Z\n"},
           // From London it stands at 28.36°.
           Case{{"--beamwidth=3", "--mask=30", "19.2E", "0:7:12W", "51:30N"},
                "Fixed dish:       loses the satellite: below the mask from "
                "2026-12-24T12:00:00Z to 2026-12-24T13:00:00Z\n"},
           Case{{"--beamwidth=3", "--mask=28", "19.2E", "0:7:12W", "51:30N"},
                "Fixed dish:       keeps the satellite within half the beamwidth all along, a "
                "pointing loss of at most 0.00 dB\n"},
       }) {
    std::vector<std::string_view> args{"--time=2026-12-24T12:00Z", "--track=1h"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto outcome = run(args, "");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(c.verdict)) << outcome.out;
  }
  const auto json =
      run({"--time=2026-12-24T12:00Z", "--track=1h", "-f", "json", "19.2E", "100W", "40N"}, "");
  EXPECT_NE(json.out.find(R"("fixed_dish_keeps":false,"below":[{"from":"2026-12-24T12:00:00Z",)"
                          R"("to":"2026-12-24T13:00:00Z","under":"mask"}])"),
            std::string::npos)
      << json.out;
}

// The track says how far apart its looks are, and when the end cuts the
// last step short: a step within a billionth of a step of the end lands on it.
TEST(DishpointTrack, TheLooksApartAndTheLastCutShort) {
  struct Case {
    const char* track;
    const char* step;
    const char* line;
  };
  for (const Case& c : {
           Case{"--track=100m", "--step=90m",
                "3 looks from 2026-12-24T12:00:00Z, 1 h 30 min 0 s apart but the last, 10 min 0 "
                "s after the one before"},
           Case{"--track=3h", "--step=90m",
                "3 looks from 2026-12-24T12:00:00Z, 1 h 30 min 0 s apart"},
           Case{"--track=1h", "--step=90m",
                "2 looks from 2026-12-24T12:00:00Z, the second 1 h 0 min 0 s after the first (a "
                "shorter track than --step)"},
           Case{"--track=0.3h", "--step=0.1h",
                "4 looks from 2026-12-24T12:00:00Z, 6 min 0 s apart"},
           Case{"--track=7m", "--step=2m",
                "5 looks from 2026-12-24T12:00:00Z, 2 min 0 s apart but the last, 1 min 0 s after "
                "the one before"},
           Case{"--track=2s", "--step=1.5s",
                "3 looks from 2026-12-24T12:00:00Z, 1.5 s apart but the last, 0.5 s after the one "
                "before"},
           Case{"--track=24h", "--step=1m",
                "1441 looks from 2026-12-24T12:00:00Z, 1 min 0 s apart"},
       }) {
    const auto outcome =
        run({"--time=2026-12-24T12:00Z", c.track, c.step, "19.2E", "0:7:12W", "51:30N"}, "");
    EXPECT_NE(outcome.out.find(std::string("\nTrack:            ") + c.line + "\n"),
              std::string::npos)
        << outcome.err << outcome.out;
  }
}

// The magnetic model's years: a year shown with the digits that put it outside.
TEST(DishpointTimeMessages, TheModelsYearsWithTheDigitsThatDiffer) {
  struct Case {
    const char* time;
    const char* year;
  };
  for (const Case& c : {
           // One second before 2025 (a leap year's 31622400 s): 2024.99999997.
           Case{"--time=2024-12-31T23:59:59Z", "2024.99999997"},
           Case{"--time=2024-07-02T12:00Z", "2024.50"},
           // One second after 2030 (365 days): 2030 + 1 / 31536000 = 2030.00000003.
           Case{"--time=2030-01-01T00:00:01Z", "2030.00000003"},
       }) {
    const auto outcome = run({c.time, "19.2E", "0:7:12W", "51:30N"}, "");
    EXPECT_EQ(outcome.err,
              std::string("dishpoint: no magnetic azimuth: the World Magnetic Model 2025 covers "
                          "2025.0 to 2030.0, not ") +
                  c.year + " (give --declination)\n")
        << c.time;
  }
}

TEST(DishpointElements, AFileOfOnlyBadEntriesSaysNoneCouldBeUsed) {
  const auto outcome =
      run({"-e", "geo.tle", "stationary", "0", "51N"}, kBadChecksum + "\n" + kBadChecksum);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "dishpoint: geo.tle:3: line 2's checksum is 8, not the 9 in column 69\n"
            "dishpoint: geo.tle:7: line 2's checksum is 8, not the 9 in column 69\n"
            "dishpoint: elements \"geo.tle\": none of its 2 entries could be used\n"
            "Try 'dishpoint --help'.\n");
  EXPECT_EQ(run({"-e", "geo.tle", "19.2E", "0", "51N"}, kBadChecksum).err,
            "dishpoint: geo.tle:3: line 2's checksum is 8, not the 9 in column 69\n"
            "dishpoint: elements \"geo.tle\": its one entry could not be used\n"
            "Try 'dishpoint --help'.\n");
}

TEST(DishpointElements, AReadThatFailsHalfWayRefusesTheFile) {
  FakeConsole console;
  console.files["geo.tle"] = kStationary;
  console.file_read_failure = 5;  // EIO
  const std::vector<std::string_view> args{"-e", "geo.tle", "stationary", "0", "51N"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 2);
  EXPECT_TRUE(console.errors.starts_with("dishpoint: cannot read elements \"geo.tle\": "))
      << console.errors;
  EXPECT_EQ(console.output, "");
}

TEST(DishpointElements, ALongSatelliteNameIsQuotedShort) {
  const std::string name(200, 'X');
  const auto outcome = run({"-e", "geo.tle", name, "0", "51N"}, kStationary);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.err.starts_with("dishpoint: satellite \"" + std::string(80, 'X') +
                                      "\"... (120 more bytes): "))
      << outcome.err;
  EXPECT_TRUE(run({"-e", "geo.tle", "stationary", name, "51N"}, kStationary)
                  .err.starts_with("dishpoint: observer longitude \"" + std::string(80, 'X') +
                                   "\"... (120 more bytes): "));
}

TEST(DishpointElements, StandardInputEndsAtCtrlZUnderDosConventions) {
  for (const bool dos : {false, true}) {
    FakeConsole console;
    console.text = dos ? lookangle::kDosText : lookangle::kUnixText;
    console.input = kStationary + "\x1A" + "after the end\n";
    console.chunk = 7;
    const std::vector<std::string_view> args{"-e", "-", "-f", "csv", "stationary", "0", "51N"};
    EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0) << console.errors;
    EXPECT_NE(console.output.find(",SAMPLE STATIONARY 19.2E,99901,"), std::string::npos);
    // Elsewhere a Ctrl-Z is a byte: the name line after the set has no set.
    EXPECT_EQ(console.errors, dos ? ""
                                  : "dishpoint: standard input:4: the name line "
                                    "\"\\x1Aafter the end\" has no TLE line 1 after it\n");
  }
}

// dishpoint's run with the horizon file `text` as h.txt.
Outcome run_with_horizon(const std::string& text) {
  FakeConsole console;
  console.files["h.txt"] = text;
  const std::vector<std::string_view> args{"--horizon=h.txt", "19.2E", "0", "51N"};
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

TEST(DishpointHorizon, OneAzimuthAtTwoElevationsIsOneMessage) {
  // Closed at 360 with the elevation of 0, and a point given twice: used.
  EXPECT_EQ(run_with_horizon("0 5\n90 3\n90 3\n360 5\n").status, 0);
  const auto outcome = run_with_horizon("0 5\n90 3\n360 6\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "dishpoint: horizon \"h.txt\":3: azimuth 360 at elevation 6, where line 1 gives 0 "
            "(the same azimuth) at 5: give each azimuth one elevation\n"
            "Try 'dishpoint --help'.\n");
}

TEST(DishpointHorizon, AFieldInAMessageIsShortAndHasNoControlByte) {
  const auto outcome =
      run_with_horizon("0 5\n90 " + std::string(1, '\0') + std::string(200, '7') + "\n180 3\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err.find('\0'), std::string::npos);
  EXPECT_EQ(outcome.err,
            "dishpoint: h.txt:2: the elevation \"\\x00" + std::string(79, '7') +
                "\"... (121 more bytes) is not a number\n"
                "dishpoint: horizon \"h.txt\": 1 bad line: a profile with holes in it is not used\n"
                "Try 'dishpoint --help'.\n");
}

// A chart written over one of the run's inputs would lose it: refused, under
// whatever name the input goes by, before anything is read or written.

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

namespace {

// The fixed dish's verdict is the motion's, whatever the step the looks are
// printed at (the figures of a scan every second: 5.99° at most, 20 h 7 min
// 10 s beyond 1.5°, 47.77 dB by the law); the law holds to 1.2 beamwidths
// from the axis (5.99° / 1.2 = 4.99°) and beyond it no loss is given. The
// same scan gives 17 h 23 min 51 s beyond 2.5°, 17 h 28 min 5 s beyond
// 2.475° and 23 h 37 min 6 s beyond 0.15°: the motion's to within a second.
TEST(DishpointTrack, TheFixedDishIsTheSameAtEveryStep) {
  struct Case {
    std::string_view beamwidth;
    std::string_view step;
    const char* verdict;
  };
  const char* const strays =
      "Mean direction:   elevation 54.71°, azimuth 171.08°; the satellite strays 5.99° from it "
      "at most\nFixed dish:       loses the satellite: it strays beyond half the beamwidth for ";
  for (const Case& c : {
           Case{"--beamwidth=3", "--step=3h",
                "20 h 7 min 10 s of 24 h 0 min 0 s, and outside the main lobe\n"},
           Case{"--beamwidth=3", "--step=1h",
                "20 h 7 min 10 s of 24 h 0 min 0 s, and outside the main lobe\n"},
           Case{"--beamwidth=3", "--step=10s",
                "20 h 7 min 10 s of 24 h 0 min 0 s, and outside the main lobe\n"},
           Case{"--beamwidth=0.3", "--step=3h",
                "23 h 37 min 5 s of 24 h 0 min 0 s, and outside the main lobe\n"},
           Case{"--beamwidth=5", "--step=3h",
                "17 h 23 min 51 s of 24 h 0 min 0 s, a pointing loss of up to 17.19 dB\n"},
           Case{"--beamwidth=5", "--step=7m",
                "17 h 23 min 51 s of 24 h 0 min 0 s, a pointing loss of up to 17.19 dB\n"},
           Case{"--beamwidth=4.95", "--step=3h",
                "17 h 28 min 4 s of 24 h 0 min 0 s, and outside the main lobe\n"},
       }) {
    const auto outcome = run({"-t", "2026-12-24T12:00Z", "--max-age=none", "-e", "geo.tle",
                              "--track=24h", c.step, c.beamwidth, "inclined", "60E", "30N"},
                             kInclined);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(std::string(strays) + c.verdict))
        << c.beamwidth << ' ' << c.step << '\n'
        << outcome.out.substr(outcome.out.rfind("Mean"));
  }
  const auto json =
      run({"-t", "2026-12-24T12:00Z", "--max-age=none", "-e", "geo.tle", "--track=24h", "--step=3h",
           "--beamwidth=0.3", "-f", "json", "inclined", "60E", "30N"},
          kInclined);
  EXPECT_NE(json.out.find(R"("pointing_loss_db":null,"outside_main_lobe":true})"),
            std::string::npos)
      << json.out;
}

}  // namespace
