// dishpoint as installers use it in the field: obstacles where they stand,
// the compass's azimuth in every table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string_view>& args, const std::string& elements = {}) {
  FakeConsole console;
  console.files["geo.tle"] = elements;
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

// The lines of `text` that start with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, std::string_view prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) {
      found.push_back(line);
    }
  }
  return found;
}

// 19.2°E from London at noon, 2026-12-24: azimuth 155.8546°, elevation
// 28.355°. A tree 10 m away and 8 m high: the line of sight is 10 tan 28.355°
// = 5.4 m up there, so in the way it blocks.
TEST(DishpointObstacleAzimuth, ATreeOffToTheSideBlocksNothingAndSaysWhere) {
  const auto outcome =
      run({"-t", "2026-12-24T12:00Z", "--obstacle=10:8", "--obstacle=10:8:202.5:3",
           "--obstacle=10:8:150:3", "--obstacle=10:8:357.5", "19.2E", "0:7:12W", "51:30N"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto obstacles = lines_starting(outcome.out, "Obstacle:");
  ASSERT_EQ(obstacles.size(), 4U) << outcome.out;
  EXPECT_EQ(obstacles[0],
            "Obstacle:         10.0 m away, 8.0 m high: assumed in the line of sight, blocks, "
            "2.6 m too high; the tallest that clears there 5.4 m, one 8.0 m high clears from "
            "14.8 m away");
  // SSW: 155.8546 − 202.5 = −46.6454°, to its left; its edge atan(1.5 / 10) =
  // 8.5308° from its middle, so 38.1146° clear.
  EXPECT_EQ(obstacles[1],
            "Obstacle:         10.0 m away at 202.50° true, 8.0 m high, 3.0 m wide: the line of "
            "sight passes 46.65° to its left, 38.11° clear of its edge");
  // 155.8546 − 150 = 5.8546°, within atan(1.5 / 10) = 8.53°: in the way.
  EXPECT_EQ(obstacles[2],
            "Obstacle:         10.0 m away at 150.00° true, 8.0 m high, 3.0 m wide: the line of "
            "sight passes 5.85° to its right, within its width: blocks, 2.6 m too high; the "
            "tallest that clears there 5.4 m, one 8.0 m high clears from 14.8 m away");
  // Behind the dish, the short way round: 155.8546 − 357.5 + 360 = 158.3546°,
  // less atan(0.5 / 10) = 2.8624°.
  EXPECT_EQ(obstacles[3],
            "Obstacle:         10.0 m away at 357.50° true, 8.0 m high, 1.0 m wide: the line of "
            "sight passes 158.35° to its right, 155.49° clear of its edge");
}

TEST(DishpointObstacleAzimuth, JsonAndCsvSayWhetherItIsInTheWay) {
  const auto json = run({"-f", "json", "-t", "2026-12-24T12:00Z", "--obstacle=10:8:202.5:3",
                         "19.2E", "0:7:12W", "51:30N"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(R"("obstacles":[{"distance_m":10,"height_m":8,"azimuth":202.5,)"
                          R"("width_m":3,"offset":-46.6453852756695,)"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("in_the_way":false,)"), std::string::npos);
  EXPECT_NE(json.out.find(R"("clear":true,)"), std::string::npos);
  const auto csv = run({"-f", "csv", "-t", "2026-12-24T12:00Z", "--obstacle=10:8:202.5:3",
                        "--obstacle=10:8:150:3", "19.2E", "0:7:12W", "51:30N"});
  EXPECT_TRUE(csv.out.ends_with(",false\n")) << csv.out;  // the second one blocks
}

TEST(DishpointObstacleAzimuth, AnAzimuthOrAWidthOutOfRangeIsAUsageError) {
  for (const std::string_view bad :
       {"--obstacle=10:8:361", "--obstacle=10:8:-1", "--obstacle=10:8:90:0",
        "--obstacle=10:8:90:1:2", "--obstacle=10:8:", "--obstacle=10:8:90:x"}) {
    const auto outcome = run({bad, "19.2E", "0:7:12W", "51:30N"});
    EXPECT_EQ(outcome.status, 2) << bad;
    EXPECT_TRUE(outcome.err.starts_with("dishpoint: --obstacle \"")) << outcome.err;
  }
}

const std::string kStationary =
    "SAMPLE STATIONARY 19.2E\n"
    "1 99901U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  9993\n"
    "2 99901   0.0412 278.1203 0001850 301.4467 338.4738  1.00271200 14126\n"
    "SAMPLE INCLINED 64.5E\n"
    "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
    "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65718\n";

// The columns of a table row, split at blanks.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> found;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    found.push_back(word);
  }
  return found;
}

// In Cape Town the declination is about 26.8°W: a compass reads the true
// azimuth plus 26.8°. The list's and the track's columns labelled true and
// magnetic keep to that, and the list gives the skew the one look gives.
TEST(DishpointCompassColumns, TheListAndTheTrackGiveTheMagneticAzimuthBesideTheTrue) {
  const auto list = run({"-t", "2026-12-24T12:00Z", "-e", "geo.tle", "--max-age=none",
                         "--declination=26.8W", "--list", "18:25:25E", "33:55:31S"},
                        kStationary);
  ASSERT_EQ(list.status, 0) << list.err;
  const auto header = lines_starting(list.out, "Satellite");
  ASSERT_EQ(header.size(), 1U);
  EXPECT_EQ(words(header[0]),
            (std::vector<std::string>{"Satellite", "Number", "COSPAR", "Longitude", "Latitude",
                                      "Elevation", "true", "magnetic", "Skew", "Class"}));
  const auto rows = lines_starting(list.out, "SAMPLE");
  ASSERT_EQ(rows.size(), 2U) << list.out;
  for (const auto& row : rows) {
    const auto column = words(row);
    ASSERT_EQ(column.size(), 12U) << row;  // the name is three words
    const double azimuth = std::strtod(column[8].c_str(), nullptr);
    const double magnetic = std::strtod(column[9].c_str(), nullptr);
    EXPECT_NEAR(std::fmod(azimuth + 26.8, 360), magnetic, 0.0101) << row;
    const auto one = run({"-t", "2026-12-24T12:00Z", "-e", "geo.tle", "--max-age=none",
                          column[1] == "STATIONARY" ? "99901" : "99902", "18:25:25E", "33:55:31S"},
                         kStationary);
    const auto skew = lines_starting(one.out, "LNB skew:");
    ASSERT_EQ(skew.size(), 1U) << one.out;
    EXPECT_EQ(words(skew[0])[2], column[10] + "°") << row;
  }
  const auto track =
      run({"-t", "2026-12-24T12:00Z", "-e", "geo.tle", "--max-age=none", "--declination=26.8W",
           "--track=4h", "--step=1h", "99902", "18:25:25E", "33:55:31S"},
          kStationary);
  ASSERT_EQ(track.status, 0) << track.err;
  const auto track_header = lines_starting(track.out, "  time");
  ASSERT_EQ(track_header.size(), 1U) << track.out;
  EXPECT_EQ(words(track_header[0]),
            (std::vector<std::string>{"time", "elevation", "true", "magnetic", "skew", "range"}));
  const auto looks = lines_starting(track.out, "  2026-12-24T");
  ASSERT_EQ(looks.size(), 5U) << track.out;
  for (const auto& look : looks) {
    const auto column = words(look);
    EXPECT_NEAR(std::fmod(std::strtod(column[2].c_str(), nullptr) + 26.8, 360),
                std::strtod(column[3].c_str(), nullptr), 0.0101)
        << look;
  }
}

TEST(DishpointCompassColumns, TheChartsSubtitleGivesTheMagneticAzimuthAndTheSkew) {
  const auto chart =
      run({"-t", "2026-12-24T12:00Z", "--declination=1E", "--svg=-", "19.2E", "0:7:12W", "51:30N"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  // 155.85° true less 1°E: 154.85° by the compass.
  // The subtitle may wrap after any of its parts.
  for (const char* part : {"azimuth 155.85° true,", " 154.85° magnetic,", "skew -14.88°"}) {
    EXPECT_NE(chart.out.find(part), std::string::npos) << part << "\n" << chart.out;
  }
}

}  // namespace

namespace {

// A console whose zone is two hours east of UTC all year, as South Africa's.
Outcome run_in_zone(const std::vector<std::string_view>& args) {
  FakeConsole console;
  console.files["geo.tle"] = kStationary;
  console.zone = [](double) { return lookangle::ZoneOffset{7200, "SAST"}; };
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

TEST(DishpointLocalTime, TextInTheLocalTimeJsonAndCsvInUtcWithTheOffset) {
  const auto text = run_in_zone(
      {"--local", "-t", "2026-12-24T23:00Z", "--sun-bearing", "28.2E", "18:25:25E", "33:55:31S"});
  ASSERT_EQ(text.status, 0) << text.err;
  // 23:00 UTC is 01:00 the next day there.
  EXPECT_NE(text.out.find("\nTime:             2026-12-25 01:00:00 SAST (+02:00)\n"),
            std::string::npos)
      << text.out;
  // The Sun's instants are those of the local date, 2026-12-25.
  const auto bearing = lines_starting(text.out, "Sun at azimuth:");
  ASSERT_EQ(bearing.size(), 1U) << text.out;
  EXPECT_TRUE(bearing[0].starts_with("Sun at azimuth:   2026-12-25 ")) << bearing[0];
  EXPECT_NE(bearing[0].find(" SAST (+02:00), "), std::string::npos) << bearing[0];

  const auto csv = run_in_zone(
      {"--local", "-f", "csv", "-t", "2026-12-24T23:00Z", "28.2E", "18:25:25E", "33:55:31S"});
  EXPECT_TRUE(csv.out.starts_with("satellite,")) << csv.out;
  EXPECT_NE(csv.out.find(",utc_offset\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",2026-12-24T23:00:00Z,"), std::string::npos) << csv.out;
  EXPECT_TRUE(csv.out.ends_with(",+02:00\n")) << csv.out;
  // The elements' epoch, 2026-12-20T06:00:00Z, likewise.
  const auto elements = run_in_zone({"--local", "-t", "2026-12-24T23:00Z", "-e", "geo.tle",
                                     "--max-age=none", "99902", "18:25:25E", "33:55:31S"});
  EXPECT_NE(elements.out.find("\nElements:         epoch 2026-12-20 08:00:00 SAST (+02:00), "),
            std::string::npos)
      << elements.out;
  // Without --local, none of it.
  const auto plain =
      run_in_zone({"-f", "json", "-t", "2026-12-24T23:00Z", "28.2E", "18:25:25E", "33:55:31S"});
  EXPECT_EQ(plain.out.find("utc_offset"), std::string::npos);
}

}  // namespace
