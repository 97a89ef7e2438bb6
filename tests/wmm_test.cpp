// The World Magnetic Model 2025: NOAA's published test values, the field at
// the poles, the years of the model, and the compiled coefficients against
// the file they were generated from.
#include "sky/wmm.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using lookangle::sky::MagneticField;
using lookangle::sky::wmm2025;

// The whitespace-separated fields of each line of `path` that is neither
// blank nor a # comment.
std::vector<std::vector<std::string>> rows_of(const char* path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) {
      row.push_back(field);
    }
    if (!row.empty() && row.front().front() != '#') {
      rows.push_back(row);
    }
  }
  return rows;
}

// The decimal text as the nearest double (correctly rounded on every C++
// library, as the compiler reads the table's literals); NaN if it is not one.
double number(const std::string& text) {
  double value = 0;
  const auto result = fast_float::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
    ADD_FAILURE() << "not a number: " << text;
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

TEST(Wmm2025, MatchesNoaaTestValues) {
  constexpr double kIntensity = 0.051;  // nT: half the printed 0.1 nT, and a hair
  constexpr double kAngle = 0.0051;     // degrees: half the printed 0.01°, and a hair
  const auto rows = rows_of(WMM_TEST_VALUES_PATH);
  ASSERT_EQ(rows.size(), 12U);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 11U);
    SCOPED_TRACE("year " + row[0] + ", " + row[1] + " km, latitude " + row[2] + ", longitude " +
                 row[3]);
    const MagneticField field =
        wmm2025(number(row[2]), number(row[3]), number(row[1]), number(row[0]));
    const std::array intensities{field.x, field.y, field.z, field.h, field.f};
    for (std::size_t i = 0; i < intensities.size(); ++i) {
      const double error = std::abs(intensities[i] - number(row[4 + i]));
      EXPECT_LE(error, kIntensity) << "XYZHF"[i] << " = " << intensities[i];
    }
    const std::array angles{field.inclination, field.declination};
    for (std::size_t i = 0; i < angles.size(); ++i) {
      const double error = std::abs(angles[i] - number(row[9 + i]));
      EXPECT_LE(error, kAngle) << "ID"[i] << " = " << angles[i];
    }
  }
}

// At a pole every meridian is a way in: the field is the same vector, so H,
// Z, F and I do not depend on the longitude, and the declination turns with
// the meridian's north (D − λ fixed at the north pole, D + λ at the south).
// Just off the pole the general formulas, dividing by cos φ', agree.
TEST(Wmm2025, AtThePolesFiniteTheSameVectorAndTheLimitAlongTheMeridian) {
  for (const double pole : {90.0, -90.0}) {
    for (const double height : {0.0, 100.0}) {
      for (const double year : {2025.0, 2027.5, 2030.0}) {
        SCOPED_TRACE("latitude " + std::to_string(pole) + ", " + std::to_string(height) +
                     " km, year " + std::to_string(year));
        const MagneticField first = wmm2025(pole, 0, height, year);
        const double turn = first.declination;  // D ∓ λ at λ = 0
        for (const double longitude : {0.0, 45.0, 120.0, 240.0, -170.0}) {
          const MagneticField field = wmm2025(pole, longitude, height, year);
          const std::array values{field.x, field.y,           field.z,          field.h,
                                  field.f, field.inclination, field.declination};
          for (const double value : values) {
            EXPECT_TRUE(std::isfinite(value)) << longitude;
          }
          EXPECT_NEAR(field.h, first.h, 1e-8) << longitude;
          EXPECT_NEAR(field.z, first.z, 1e-8) << longitude;
          EXPECT_NEAR(field.f, first.f, 1e-8) << longitude;
          EXPECT_NEAR(field.inclination, first.inclination, 1e-12) << longitude;
          const double fixed = field.declination - (pole > 0 ? longitude : -longitude);
          EXPECT_NEAR(std::remainder(fixed - turn, 360.0), 0, 1e-9) << longitude;

          const double off = pole > 0 ? pole - 1e-7 : pole + 1e-7;  // about a centimetre
          const MagneticField near = wmm2025(off, longitude, height, year);
          EXPECT_NEAR(near.x, field.x, 1e-3) << longitude;
          EXPECT_NEAR(near.y, field.y, 1e-3) << longitude;
          EXPECT_NEAR(near.z, field.z, 1e-3) << longitude;
        }
      }
    }
  }
}

TEST(Wmm2025, ValidFrom2025To2030) {
  using lookangle::sky::wmm2025_valid;
  static_assert(wmm2025_valid(lookangle::sky::kWmmStart) && wmm2025_valid(lookangle::sky::kWmmEnd));
  struct Case {
    double year;
    bool valid;
  };
  const std::array cases{Case{2025.0, true},
                         Case{2027.5, true},
                         Case{2030.0, true},
                         Case{2024.999, false},
                         Case{2030.001, false},
                         Case{std::numeric_limits<double>::quiet_NaN(), false},
                         Case{-std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(wmm2025_valid(c.year), c.valid) << c.year;
  }
}

TEST(Wmm2025, CompiledTableEqualsTheCoefficientFile) {
  const auto rows = rows_of(WMM_COF_PATH);
  ASSERT_EQ(rows.size(), 1 + lookangle::sky::kWmmCoefficientCount + 2);
  ASSERT_GE(rows.front().size(), 2U);
  EXPECT_EQ(number(rows.front()[0]), lookangle::sky::kWmmStart);
  EXPECT_EQ(rows.front()[1], "WMM-2025");
  const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  for (std::size_t k = 0; k < lookangle::sky::kWmmCoefficientCount; ++k) {
    const auto& row = rows[1 + k];
    const auto& table = lookangle::sky::kWmm2025Coefficients[k];
    ASSERT_EQ(row.size(), 6U) << "row " << k;
    SCOPED_TRACE("(" + row[0] + ", " + row[1] + ")");
    EXPECT_EQ(std::stoi(row[0]), table.n);
    EXPECT_EQ(std::stoi(row[1]), table.m);
    EXPECT_EQ(bits(number(row[2])), bits(table.g));  // bit for bit, down to the sign of -0.0
    EXPECT_EQ(bits(number(row[3])), bits(table.h));
    EXPECT_EQ(bits(number(row[4])), bits(table.g_rate));
    EXPECT_EQ(bits(number(row[5])), bits(table.h_rate));
  }
  for (std::size_t k = 1 + lookangle::sky::kWmmCoefficientCount; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].front().find_first_not_of('9'), std::string::npos);
  }
}

}  // namespace
