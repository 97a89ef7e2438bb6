// The fmt-backed layout of doubles, which targets without std::to_chars for
// double use, against std::to_chars itself on this build's C++ library.
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/number_text_fmt.h"

namespace {

// The extra arguments go straight to std::to_chars: none gives the shortest text that reads back
// as the same double, a chars_format fixes the notation, and a precision after it sets the digits
// following the point.
template <typename... Format>
std::string to_chars_text(double value, Format... format) {
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  // to_chars writes no terminating zero, so the string is built from the start of the buffer up to
  // `ptr`, one past the last character.
  return {buffer.data(), result.ptr};
}

double from_bits(std::uint64_t bits) {
  double value = 0;
  // Copies the bit pattern unchanged. A cast would convert the integer's numeric value instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Values where the notation or the rounding changes: powers of ten and their
// neighbours, the figures the programs print, the ends of the range.
std::vector<double> edge_values() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.1,
                                0.5,
                                1.0,
                                1.5e-07,
                                123456.789,
                                1e15,
                                1e16,
                                1e-4,
                                1e-5,
                                1e23,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                42240.310108,
                                35786.0,
                                0.3,
                                2.5,
                                0.125,
                                9.5,
                                1e21,
                                123456789012345680.0,
                                4.35e-12,
                                -17.31};
  // Adds four values for each of 61 exponents: the power, the doubles next to it on either side,
  // and a negative one. For exponent 3 these are 1000, its two neighbours and -1500.
  for (int exponent = -30; exponent <= 30; ++exponent) {
    const double power = std::pow(10.0, exponent);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e308));
    values.push_back(-power * 1.5);
  }
  return values;
}

std::vector<double> random_values() {
  // The fixed seed gives the same bit patterns on every run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261225);
  std::vector<double> values;
  while (values.size() < 60000) {
    // Random bits spread the values evenly over the binary exponents, from subnormals up to the
    // largest doubles. Patterns that make an infinity or a NaN are dropped and drawn again until
    // 60000 remain.
    const double value = from_bits(random());
    if (std::isfinite(value)) {
      values.push_back(value);
    }
  }
  // Random bits seldom give numbers of everyday size, so 40000 values between -360 and 360 are
  // added.
  std::uniform_real_distribution<double> angle(-360.0, 360.0);
  for (int i = 0; i < 40000; ++i) {
    values.push_back(angle(random));
  }
  return values;
}

TEST(NumberTextAsToChars, ShortestOnEdgesAndRandomBits) {
  for (const auto& values : {edge_values(), random_values()}) {
    for (const double value : values) {
      // Compares text and not numbers, so "-0" and "0" count as different. ASSERT stops at the
      // first mismatch instead of reporting up to a hundred thousand.
      ASSERT_EQ(lookangle::fmt_numbers::shortest(value), to_chars_text(value)) << value;
      ASSERT_EQ(lookangle::shortest_text(value), to_chars_text(value)) << value;
    }
  }
}

TEST(NumberTextAsToChars, ShortestFixedUpToAHundredDigits) {
  for (const auto& values : {edge_values(), random_values()}) {
    for (const double value : values) {
      // Zero is let in by name because it fails the lower bound. 5e-324 and 1.7976931348623157e308
      // are left out, as are about two thirds of the random bit patterns.
      if (std::fabs(value) < 1e100 && (value == 0 || std::fabs(value) > 1e-100)) {
        ASSERT_EQ(lookangle::fmt_numbers::shortest_fixed(value),
                  to_chars_text(value, std::chars_format::fixed))
            << value;
      }
    }
  }
}

TEST(NumberTextAsToChars, ScientificRoundedToEachPrecision) {
  // Precision 0 leaves a single digit, where 2.5 and 9.5 are exact ties: to even they give 2e+00
  // and, with a carry into the exponent, 1e+01. Precision 15 gives 16 significant digits, one
  // fewer than some doubles need.
  for (const int precision : {0, 2, 6, 15}) {
    for (const auto& values : {edge_values(), random_values()}) {
      for (const double value : values) {
        ASSERT_EQ(lookangle::fmt_numbers::scientific(value, precision),
                  to_chars_text(value, std::chars_format::scientific, precision))
            << value << " to " << precision;
      }
    }
  }
}

TEST(NumberTextAsToChars, InfinitiesAndNotANumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The sign of a NaN is each library's own (libc++ writes "-nan(ind)"); no figure the
  // programs print is one.
  for (const double value : {inf, -inf, nan}) {
    EXPECT_EQ(lookangle::fmt_numbers::shortest(value), to_chars_text(value));
    // The precision has no digits to act on here, so the text should be that of the value without
    // one.
    EXPECT_EQ(lookangle::fmt_numbers::scientific(value, 15),
              to_chars_text(value, std::chars_format::scientific, 15));
  }
}

}  // namespace
