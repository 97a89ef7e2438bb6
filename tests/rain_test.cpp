// Rain on the path: ITU-R P.838-3's coefficients and P.618-13's attenuation
// against every row of Study Group 3's validation examples, P.839-4's rain
// height against the map file it was compiled from, and the method's edges.
#include "sky/rain.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/angle_unit.h"

namespace {

using lookangle::sky::rain_attenuation;
using lookangle::sky::rain_coefficients;
using lookangle::sky::rain_height_km;
using lookangle::sky::RainPath;
using lookangle::sky::zero_degree_isotherm_km;

constexpr double kRelative = 1e-6;  // the agreement asked of every validation row

// The decimal text as the nearest double; NaN if it is not one.
double number(const std::string& text) {
  double value = 0;
  const auto result = fast_float::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
    ADD_FAILURE() << "not a number: " << text;
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

// The rows of a CSV file after its # lines, each by the header's names.
std::vector<std::map<std::string, double>> csv_rows(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> names;
  std::vector<std::map<std::string, double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ',');) {
      fields.push_back(field);
    }
    if (names.empty()) {
      names = fields;
      continue;
    }
    EXPECT_EQ(fields.size(), names.size()) << line;
    std::map<std::string, double> row;
    for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i) {
      row[names[i]] = number(fields[i]);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string where(const std::map<std::string, double>& row) {
  std::ostringstream out;
  out.precision(10);
  for (const auto& [name, value] : row) {
    out << name << '=' << value << ' ';
  }
  return out.str();
}

void expect_relative(double got, double expected, const char* what) {
  EXPECT_LE(std::fabs(got - expected), kRelative * std::fabs(expected))
      << what << " = " << got << ", published " << expected;
}

TEST(RainCoefficients, MeetEveryPublishedRow) {
  const auto rows = csv_rows(ITU_R_DATA "/p838-3-validation.csv");
  ASSERT_EQ(rows.size(), 16U);
  for (const auto& row : rows) {
    SCOPED_TRACE(where(row));
    const auto c = rain_coefficients(row.at("f"), row.at("el"), row.at("tau"));
    expect_relative(c.k, row.at("k"), "k");
    expect_relative(c.alpha, row.at("alpha"), "alpha");
    expect_relative(lookangle::sky::specific_attenuation(c, row.at("R")), row.at("gamma_r"),
                    "gamma_r");
  }
}

// Straight up the tilt means nothing: circular (45°) is the mean of the two
// linear polarisations' k, whatever the elevation.
TEST(RainCoefficients, CircularIsTheMeanOfHorizontalAndVertical) {
  for (const double f : {1.0, 4.0, 12.0, 20.0, 55.0, 1000.0}) {
    const auto h = lookangle::sky::horizontal_rain_coefficients(f);
    const auto v = lookangle::sky::vertical_rain_coefficients(f);
    const auto circular = rain_coefficients(f, 30, 45);
    EXPECT_NEAR(circular.k, (h.k + v.k) / 2, 1e-15 * h.k) << f;
    EXPECT_NEAR(circular.alpha, (h.k * h.alpha + v.k * v.alpha) / (h.k + v.k), 1e-14) << f;
    // On the horizon a horizontal wave takes the horizontal fit whole.
    EXPECT_NEAR(rain_coefficients(f, 0, 0).k, h.k, 1e-15 * h.k) << f;
    EXPECT_NEAR(rain_coefficients(f, 0, 90).alpha, v.alpha, 1e-14) << f;
    const auto up = rain_coefficients(f, 90, 0);
    EXPECT_NEAR(up.k, circular.k, 1e-15 * h.k) << f;
  }
}

RainPath path_of(const std::map<std::string, double>& row, double rain_height) {
  return {row.at("lat"), row.at("hs"),   row.at("f"), row.at("el"),
          row.at("tau"), row.at("R001"), rain_height};
}

// The rows give the slant path below the rain height, from which hR = hs + Ls sin el.
double rain_height_of_row(const std::map<std::string, double>& row) {
  return row.at("hs") + row.at("Ls") * std::sin(row.at("el") * lookangle::kRadian);
}

TEST(RainAttenuation, MeetsEveryPublishedRowWithTheRowsRainHeight) {
  const auto rows = csv_rows(ITU_R_DATA "/p618-13-rain-validation.csv");
  ASSERT_EQ(rows.size(), 64U);
  for (const auto& row : rows) {
    SCOPED_TRACE(where(row));
    const RainPath path = path_of(row, rain_height_of_row(row));
    expect_relative(lookangle::sky::rain_steps(path).slant_km, row.at("Ls"), "Ls");
    expect_relative(rain_attenuation(path, row.at("p")), row.at("A_rain"), "A");
  }
}

TEST(RainAttenuation, MeetsEveryPublishedRowWithTheMapsRainHeight) {
  const auto rows = csv_rows(ITU_R_DATA "/p618-13-rain-validation.csv");
  ASSERT_EQ(rows.size(), 64U);
  for (const auto& row : rows) {
    SCOPED_TRACE(where(row));
    const double map = rain_height_km(row.at("lat"), row.at("lon"));
    expect_relative(map, rain_height_of_row(row), "hR");
    expect_relative(rain_attenuation(path_of(row, map), row.at("p")), row.at("A_rain"), "A");
  }
}

// The whitespace-separated numbers of the map file, row by row, read here
// apart from the table the build writes.
std::vector<std::vector<double>> map_file_rows() {
  std::ifstream in(RAIN_MAP_PATH);
  EXPECT_TRUE(in) << "cannot read " << RAIN_MAP_PATH;
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::vector<double> row;
    for (std::string field; fields >> field;) {
      row.push_back(number(field));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RainHeight, IsTheMapAtItsGridPointsAndBilinearBetween) {
  const auto rows = map_file_rows();
  ASSERT_EQ(rows.size(), 121U);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 241U) << i;
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const double latitude = 90 - 1.5 * static_cast<double>(i);
      const double longitude = 1.5 * static_cast<double>(j);
      // The grid's own points, to the rounding of its 1.5° steps.
      ASSERT_NEAR(zero_degree_isotherm_km(latitude, longitude), rows[i][j], 1e-12)
          << latitude << ", " << longitude;
    }
  }
  // The middle of a cell is the mean of its corners; a quarter in, the weights 9:3:3:1.
  const struct {
    std::size_t i, j;
  } cells[] = {{0, 0}, {25, 0}, {26, 239}, {40, 100}, {60, 160}, {100, 3}, {119, 239}};
  for (const auto& cell : cells) {
    const double latitude = 90 - 1.5 * static_cast<double>(cell.i);
    const double longitude = 1.5 * static_cast<double>(cell.j);
    const double a = rows[cell.i][cell.j];
    const double b = rows[cell.i][cell.j + 1];
    const double c = rows[cell.i + 1][cell.j];
    const double d = rows[cell.i + 1][cell.j + 1];
    EXPECT_NEAR(zero_degree_isotherm_km(latitude - 0.75, longitude + 0.75), (a + b + c + d) / 4,
                1e-12)
        << cell.i << ", " << cell.j;
    EXPECT_NEAR(zero_degree_isotherm_km(latitude - 0.375, longitude + 0.375),
                (9 * a + 3 * b + 3 * c + d) / 16, 1e-12)
        << cell.i << ", " << cell.j;
  }
  // West longitudes are the turn's far side, and the two ends of the map meet.
  EXPECT_NEAR(zero_degree_isotherm_km(51.5, -0.14), zero_degree_isotherm_km(51.5, 359.86), 1e-12);
  EXPECT_NEAR(zero_degree_isotherm_km(20, 360), zero_degree_isotherm_km(20, 0), 1e-12);
  EXPECT_NEAR(rain_height_km(10, 10), zero_degree_isotherm_km(10, 10) + 0.36, 1e-15);
}

RainPath london(double p_height_km) {
  return {51.5, 0.031382984, 14.25, 31.07699124, 0, 26.48052, p_height_km};
}

TEST(RainAttenuation, NoneWithoutRainOrBelowTheStation) {
  RainPath dry = london(2.5);
  dry.rain_rate_mm_h = 0;
  EXPECT_EQ(rain_attenuation(dry, 0.01), 0);
  EXPECT_EQ(lookangle::sky::rain_steps(dry).slant_km, 0);
  RainPath above = london(2.5);
  above.station_height_km = 2.5;  // at the rain height
  EXPECT_EQ(rain_attenuation(above, 0.001), 0);
  above.station_height_km = 4;
  EXPECT_EQ(rain_attenuation(above, 0.001), 0);
}

TEST(RainAttenuation, FallsAsTheShareOfTheYearGrows) {
  for (const double latitude : {51.5, 22.9, 3.1, -40.0}) {
    for (const double elevation : {3.0, 10.0, 30.0, 60.0, 90.0}) {
      RainPath path{latitude, 0.1, 12, elevation, 45, 50, 4};
      double previous = std::numeric_limits<double>::infinity();
      for (const double p : {0.001, 0.002, 0.005, 0.01, 0.03, 0.1, 0.3, 0.99, 1.0, 2.0, 5.0}) {
        const double a = rain_attenuation(path, p);
        EXPECT_GT(a, 0) << latitude << ", " << elevation << ", " << p;
        EXPECT_LT(a, previous) << latitude << ", " << elevation << ", " << p;
        previous = a;
      }
    }
  }
}

// Below 5° the slant path is the chord of a sphere of radius Re = 8500 km
// from the station to the rain height, √((Re sin θ)² + 2 Re d) − Re sin θ
// (the d² term left out), the flat d / sin θ from 5° up: P.618 steps from one
// to the other there, by about 3 % for a rain height 4.5 km up.
TEST(RainAttenuation, BelowFiveDegreesThePathFollowsTheEarthsCurve) {
  constexpr double kRe = 8500;  // km
  const double depth = 4.5;     // km
  for (const double elevation : {0.5, 2.0, 4.999999}) {
    const RainPath low{45, 0, 12, elevation, 0, 40, depth};
    const double re_sin = kRe * std::sin(elevation * lookangle::kRadian);
    const double chord = std::sqrt(re_sin * re_sin + 2 * kRe * depth) - re_sin;
    EXPECT_NEAR(lookangle::sky::rain_steps(low).slant_km, chord, 1e-9 * chord) << elevation;
  }
  const RainPath high{45, 0, 12, 5, 0, 40, depth};
  const double flat = depth / std::sin(5 * lookangle::kRadian);
  EXPECT_NEAR(lookangle::sky::rain_steps(high).slant_km, flat, 1e-12 * flat);
}

// The station's height for P.618 is above mean sea level; a height above the
// ellipsoid differs from it by the geoid's undulation, within about ±100 m.
// Here is what 100 m does to A0.01 at the validation sites: it shortens the
// path below the rain height by 100 m of some 2 to 5 km, and the attenuation
// by a little less than that share (the reduction factors grow as the path
// shortens).
TEST(RainAttenuation, TheGeoidsHundredMetresMoveItByAFewPercent) {
  const auto rows = csv_rows(ITU_R_DATA "/p618-13-rain-validation.csv");
  double most = 0;
  for (const auto& row : rows) {
    if (row.at("p") != 0.01) {
      continue;
    }
    const RainPath path = path_of(row, rain_height_of_row(row));
    RainPath higher = path;
    higher.station_height_km += 0.1;
    const double a = rain_attenuation(path, 0.01);
    const double change = (a - rain_attenuation(higher, 0.01)) / a;
    const double depth_share = 0.1 / (path.rain_height_km - path.station_height_km);
    SCOPED_TRACE(where(row));
    EXPECT_GT(change, 0);
    EXPECT_LT(change, depth_share);
    EXPECT_GT(change, 0.5 * depth_share);
    most = std::fmax(most, change);
  }
  EXPECT_LT(most, 0.05);
}

}  // namespace
