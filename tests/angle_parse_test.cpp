#include "common/angle_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using lookangle::parse_angle;

namespace {

struct Accepted {
  std::string text;
  double degrees;
};

TEST(AngleGrammar, AcceptedFormsAndTheirValues) {
  const Accepted cases[] = {
      // Letters: N and W keep the sign, E and S reverse it, a newline ends like N.
      {"12", 12},
      {"12N", 12},
      {"12n", 12},
      {"12W", 12},
      {"12w", 12},
      {"12\n", 12},
      {"12E", -12},
      {"12e", -12},
      {"12S", -12},
      {"12s", -12},
      // A leading minus reverses once more.
      {"-12", -12},
      {"-12W", -12},
      {"-12E", 12},
      {"-12:30S", 12.5},
      // Colon forms and fractions.
      {"12:30", 12.5},
      {"12:30:36", 12 + 30 / 60.0 + 36 / 3600.0},
      {"12:30.5", 12 + 30 / 60.0 + 0.5 / 60},
      {"12:30:15.5", 12 + 30 / 60.0 + 15.5 / 3600},
      {"12.5", 12.5},
      {"12:75", 13.25},
      {"12:30:15.", 12 + 30 / 60.0 + 15 / 3600.0},
      // Empty fields count as 0.
      {"", 0},
      {"\n", 0},
      {"-", -0.0},
      {":", 0},
      {"::", 0},
      {".", 0},
      {"12:", 12},
      {"12::", 12},
      {"12.", 12},
      {":30", 0.5},
      {"-:30", -0.5},
      {"-.5", -0.5},
      {"12:.5", 12 + 0.5 / 60},
      // Text after an accepted letter is ignored.
      {"12Nxyz", 12},
      {"12N 5", 12},
      {"12E\x01", -12},
      // The degrees are an integer field: the e that ends it is the east letter.
      {"1e2", -1},
      // Decimal fields take no exponent: the letter after the digits is the suffix.
      {"1.5e2", -1.5},
      {"10:20:15e2", -(10 + 20 / 60.0 + 15 / 3600.0)},
      {"1.5e", -1.5},
      // Whole-number fields wrap at 16 bits.
      {"32767", 32767},
      {"32768", -32768},
      {"40000", -25536},
      {"65536", 0},
      {"70000", 4464},
      {"0:65596", 1},
      {"00000000000000000000000000012", 12},
      // Seconds may be long; the value is huge but finite.
      {"0:0:9999999999999999999999999", 9999999999999999999999999.0 / 3600},
  };
  for (const auto& c : cases) {
    const auto result = parse_angle(c.text);
    ASSERT_TRUE(result.accepted) << '"' << c.text << '"';
    EXPECT_EQ(result.degrees, c.degrees) << '"' << c.text << '"';
    EXPECT_EQ(std::signbit(result.degrees), std::signbit(c.degrees)) << '"' << c.text << '"';
  }
}

struct Rejected {
  std::string text;
  std::size_t caret;
};

TEST(AngleGrammarRejectionCaret, StandsUnderTheFirstCharacterThatDoesNotFit) {
  const Rejected cases[] = {
      {" 12", 0},
      {"+12", 0},
      {"--12", 1},
      {"12 N", 2},
      {"12X", 2},
      {"12.5.5", 4},
      {"12.5:30", 4},
      {"12:30.5:10", 7},
      {"12:30:15:10", 8},
      {"12:-30", 3},
      {"12D", 2},
      {"1.5d2", 3},
      {"12\t", 2},
      {"12\r", 2},
      {"\xF8", 0},
      {"12\xB0", 2},
      {std::string("12\0N", 4), 2},  // a NUL is an ordinary character, not the end
      {std::string("\0", 1), 0},
  };
  for (const auto& c : cases) {
    const auto result = parse_angle(c.text);
    EXPECT_FALSE(result.accepted) << '"' << c.text << '"';
    EXPECT_EQ(result.end, c.caret) << '"' << c.text << '"';
  }
}

}  // namespace
