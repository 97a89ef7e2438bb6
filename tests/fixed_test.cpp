/*
 * Tests format_fixed, which writes a double as text with a minimum width and a number of decimals.
 * Tables of expected texts, run through expect_cases, pin one rule each: round to sixteen
 * significant digits, then halves away from zero. The last test compares it with
 * exact_decimal::reference_fixed on seeded random doubles, so a failure repeats.
 */
#include "common/fixed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "exact_decimal.h"

using lookangle::format_fixed;

namespace {

struct Case {
  double value;
  int width;
  int decimals;
  const char* text;
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    // The text includes the padding, and a failing row doesn't stop the rows after it.
    EXPECT_EQ(format_fixed(c.value, c.width, c.decimals), c.text)
        << "value " << c.value << " as %" << c.width << "." << c.decimals << "f";
  }
}

TEST(FixedRoundingHalfUp, ExactTiesRoundAwayFromZero) {
  // These fractions are sums of powers of two, so the double holds the tie exactly; half-to-even
  // would give 0.12 for 0.125 and 2 for 2.5.
  expect_cases({
      {0.125, 0, 2, "0.13"},
      {0.375, 0, 2, "0.38"},
      {-0.125, 0, 2, "-0.13"},
      {2.5, 0, 0, "3"},
      {0.25, 5, 1, "  0.3"},
      {-0.75, 5, 1, " -0.8"},
  });
}

TEST(FixedRoundingHalfUp, SixteenDigitsFirstThenHalfUp) {
  // 2.675 is stored as 2.67499999999999982...; to 16 digits it is 2.675000000000000.
  expect_cases({
      {2.675, 0, 2, "2.68"},
      {1.005, 0, 2, "1.01"},
      {0.35, 5, 1, "  0.4"},
      {9.995, 6, 2, "  9.99"},  // 9.99499999999999922: its 16 digits are 9.994999999999999
      {359.95, 5, 1, "360.0"},
      {42240.31010821187, 0, 6, "42240.310108"},
  });
}

TEST(FixedRoundingHalfUp, BelowHalfRoundsDown) {
  // Only one rounding happens at the decimals: going digit by digit, 0.045 would become 0.05 and
  // then 0.1.
  expect_cases({
      {2.6749, 0, 2, "2.67"},
      {0.04, 5, 1, "  0.0"},
      {0.045, 5, 1, "  0.0"},
      {0.0049999, 6, 2, "  0.00"},
  });
}

TEST(FixedCarryThroughNines, CarryReachesANewDigit) {
  expect_cases({
      {9.9951, 6, 2, " 10.00"},
      {999.95, 0, 1, "1000.0"},
      {99.96, 5, 1, "100.0"},
      {-9.999, 6, 2, "-10.00"},
      {0.9999999, 0, 6, "1.000000"},
  });
}

TEST(FixedNegativeZero, SignKeptOnlyForNegativeValues) {
  // Negative zero loses its sign, but a value below zero keeps it even when every digit printed is
  // 0.
  expect_cases({
      {-0.0, 6, 2, "  0.00"},
      {0.0, 6, 2, "  0.00"},
      {-2.35e-8, 6, 2, " -0.00"},
      {-0.004, 5, 1, " -0.0"},
      {-1e-300, 0, 2, "-0.00"},
      {-5e-324, 0, 0, "-0"},
  });
}

TEST(FixedWidth, RightAlignsAndNeverTruncates) {
  // Past sixteen digits zeros fill the places, so 123456789012345678 ends in 5700.
  expect_cases({
      {36.549, 6, 2, " 36.55"},
      {-90, 6, 2, "-90.00"},
      {3.6, 5, 1, "  3.6"},
      {180, 5, 1, "180.0"},
      {12345.678, 5, 1, "12345.7"},
      {1e21, 0, 1, "1000000000000000000000.0"},
      {123456789012345678.0, 0, 0, "123456789012345700"},
  });
}

TEST(FixedNonFinite, PrintsLikeTheCLibrary) {
  expect_cases({
      {std::numeric_limits<double>::infinity(), 6, 2, "   inf"},
      {-std::numeric_limits<double>::infinity(), 6, 2, "  -inf"},
      {std::numeric_limits<double>::quiet_NaN(), 5, 1, "  nan"},
  });
}

TEST(FixedPreconditions, NegativeWidthOrDecimalsAreRefused) {
  EXPECT_THROW(format_fixed(1.5, -1, 2), std::invalid_argument);
  EXPECT_THROW(format_fixed(1.5, 6, -1), std::invalid_argument);
}

// The routine against the exact model over many doubles of every kind.
TEST(FixedExactReference, AgreesOnRandomDoubles) {
  std::mt19937_64 random(20261222);
  const auto check = [](double v) {
    for (const int decimals : {0, 1, 2, 6}) {
      // A failed ASSERT leaves only this lambda, so later values are still checked.
      ASSERT_EQ(format_fixed(v, 6, decimals), exact_decimal::reference_fixed(v, 6, decimals))
          << std::hexfloat << v << " with " << decimals << " decimals";
    }
  };
  // Any bit pattern at all: tiny, huge and subnormal values.
  for (int i = 0; i < 2000; ++i) {
    // NaN patterns are fine here, as texts are compared, not doubles.
    check(std::bit_cast<double>(random()));
  }
  // Ordinary magnitudes.
  std::uniform_real_distribution<double> magnitude(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    check(
        std::copysign(std::pow(10.0, magnitude(random)), static_cast<double>(random() % 2) - 0.5));
  }
  // Near decimal ties, where printf and this rule part ways: the double nearest n.dd5.
  for (int i = 0; i < 20000; ++i) {
    // The draw isn't zero-padded: 7 gives n.75, a tie at one decimal, and 42 gives n.425, a tie at
    // two.
    const std::string text =
        std::to_string(random() % 100000000) + "." + std::to_string(random() % 100) + "5";
    const double v = std::strtod(text.c_str(), nullptr);  // the C locale: a point
    check(v);
    check(-v);
  }
}

}  // namespace
