// The figures to a number of decimals: the quick path of common/fixed for
// the sizes a look's figures have gives format_fixed's text, bit for bit,
// and dishpoint's figures (which take it) the sign rule on top of it.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/fixed.h"
#include "dishpoint/model/record.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/layout.h"

namespace {

// format_fixed's text with no minus sign where it reads as zero.
std::string reference(double value, int decimals) {
  std::string text = lookangle::format_fixed(value, 0, decimals);
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

// The double nearest a decimal text (the C locale's, the tests' own).
double read(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

TEST(FixedFigures, AreFormatFixedsTextBitForBit) {
  std::vector<double> values{0.5,    1.5,   2.5,   0.125,  0.375, 2.675,  1.005,    0.0625,
                             1e-7,   1e-8,  9e-8,  1e15,   1e14,  0.1,    0.05,     0.005,
                             99.995, 359.5, 179.5, 0.0005, 1e-3,  12.345, 1234567.5};
  // Every power of ten in range, a last place either side.
  for (int e = -8; e <= 16; ++e) {
    const double p = std::pow(10.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
  }
  // Ties of the sixteen-digit rounding and of the decimals: texts ending
  // in 5 at the seventeenth digit and at each decimal, and the doubles
  // either side of them.
  std::mt19937_64 random(16);
  std::uniform_int_distribution<std::uint64_t> digits(1000000000000000, 9999999999999999);
  std::uniform_int_distribution<int> exponent(-7, 14);
  for (int i = 0; i < 4000; ++i) {
    const std::string mantissa = std::to_string(digits(random));
    const std::string e = std::to_string(exponent(random));
    for (const std::string& text :
         {mantissa.substr(0, 1) + "." + mantissa.substr(1) + "5e" + e,
          mantissa.substr(0, 1) + "." + mantissa.substr(1, 5) + "5e" + e,
          mantissa.substr(0, 1) + "." + mantissa.substr(1, 2) + "5e" + e}) {
      const double v = read(text);
      values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
    }
  }
  // Dyadic fractions, whose decimals end: among them exact ties of the
  // sixteen-digit rounding (2^-23 = 1.1920928955078125e-7) and of the decimals.
  for (int k = 1; k <= 60; ++k) {
    for (int odd = 1; odd < 1000; odd += 2) {
      values.push_back(std::ldexp(odd, -k));
    }
  }
  // And dyadic fractions of 16 and 17 significant digits from 0.1 up: the
  // ties of the sixteen-digit rounding that the decimals can reach.
  for (int k = 1; k <= 56; ++k) {
    const double top = std::ldexp(1e15, k);  // j·2^-k under 1e15
    std::uniform_real_distribution<double> size(std::log10(std::ldexp(0.1, k)), std::log10(top));
    for (int i = 0; i < 300; ++i) {
      const auto j = static_cast<std::uint64_t>(std::pow(10.0, size(random))) | 1U;
      if (j < (std::uint64_t{1} << 53)) {
        values.push_back(std::ldexp(static_cast<double>(j), -k));
      }
    }
  }
  // Doubles of every size in range and past it, and the figures of a look.
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::pow(10.0, -9 + 26 * unit(random)));
    values.push_back(360 * unit(random));
  }
  values.insert(values.end(), {0.0, std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()});
  std::array<char, lookangle::kQuickFixedRoom> room{};
  char* const end = room.data() + room.size();
  std::size_t quick = 0;
  for (const double magnitude : values) {
    for (const double value : {magnitude, -magnitude}) {
      for (int decimals = 0; decimals <= 15; ++decimals) {
        if (const char* first = lookangle::write_fixed_quick(end, value, decimals)) {
          ASSERT_EQ(std::string(first, static_cast<std::size_t>(end - first)),
                    reference(value, decimals))
              << std::hexfloat << value << " to " << decimals;
          ++quick;
        }
        // dishpoint's figures say "none" where format_fixed says nan or inf.
        ASSERT_EQ(lookangle::dish::fixed(value, decimals),
                  std::isfinite(value) ? reference(value, decimals) : "none")
            << std::hexfloat << value << " to " << decimals;
      }
    }
  }
  // The quick path answers for most of them: the test is of it.
  EXPECT_GT(quick, values.size() * 2 * 16 / 2);
}

}  // namespace

// No format prints nan or inf: a record whose figures are not finite (which
// no look is meant to give: the last guard) says none, null or an empty cell.
TEST(NonFiniteFigures, NoFormatPrintsNanOrInf) {
  using lookangle::dish::Format;
  lookangle::dish::LookSettings settings;
  settings.time = {1798113600};  // 2026-12-24T12:00:00Z
  settings.time_text = "2026-12-24T12:00:00Z";
  settings.decimal_year = 2026.98;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {nan, -nan, inf, -inf}) {
    lookangle::dish::Record record = lookangle::dish::compute(19.2, {51.5, -0.12, 0}, settings);
    lookangle::dish::OrbitFigures orbit;
    orbit.name = "SAMPLE";
    orbit.norad = 99901;
    orbit.longitude = bad;
    orbit.latitude = bad;
    orbit.radius_km = bad;
    orbit.drift = bad;
    orbit.age_days = bad;
    record.orbit = orbit;
    record.satellite = bad;
    record.look.elevation = bad;
    record.look.azimuth = bad;
    record.look.skew = bad;
    record.look.range_km = bad;
    record.look.delay_ms = bad;
    record.magnetic = bad;
    for (const Format format : {Format::text, Format::json, Format::csv}) {
      const lookangle::dish::Layout layout{format, {}};
      std::string out =
          lookangle::dish::header(layout) + lookangle::dish::formatted(record, layout);
      for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      EXPECT_EQ(out.find("nan"), std::string::npos) << out;
      EXPECT_EQ(out.find("inf"), std::string::npos) << out;
      if (format == Format::json) {
        EXPECT_NE(out.find(R"({"satellite":{"longitude":null,)"), std::string::npos) << out;
        EXPECT_NE(out.find(R"("elevation":null,)"), std::string::npos) << out;
      } else if (format == Format::csv) {
        EXPECT_EQ(out.find('\n'), out.find("\n,51.5,"));  // the satellite's cell empty
      } else {
        // A line of one figure says "none", without the unit a figure would have.
        for (const char* line : {"\nelevation:        none\n", "\nrange:            none\n",
                                 "\ndelay:            none\n"}) {
          EXPECT_NE(out.find(line), std::string::npos) << out;
        }
      }
    }
  }
}
