/*
 * Runs tables of typed lengths through read_length, which yields either a length, in metres with
 * the unit it was written in, or a problem text. The unit is kept because bare_dish_question
 * treats a plain number differently from one marked as metres.
 */
#include "common/length.h"

#include <gtest/gtest.h>

namespace {

using lookangle::LengthUnit;

TEST(Length, EachUnitAgainstItsMetres) {
  // 1 in = 0.0254 m and 1 ft = 0.3048 m by definition (1959); the metres
  // are the decimal values, written as literals.
  const struct {
    const char* text;
    double metres;
    // "0.6" and "0.6m" give the same metres, so only this field tells them apart.
    LengthUnit unit;
  } cases[] = {
      {"60cm", 0.6, LengthUnit::cm},      {"600mm", 0.6, LengthUnit::mm},
      {"0.6m", 0.6, LengthUnit::m},       {"0.6", 0.6, LengthUnit::bare},
      {"24in", 0.6096, LengthUnit::in},   {"100ft", 30.48, LengthUnit::ft},
      {"0.45m", 0.45, LengthUnit::m},     {"45 cm", 0.45, LengthUnit::cm},
      {" 12M ", 12.0, LengthUnit::m},     {"40FT", 12.192, LengthUnit::ft},
      {"25ft", 7.62, LengthUnit::ft},     {"-500", -500.0, LengthUnit::bare},
      {"-10ft", -3.048, LengthUnit::ft},  {"1.2e3mm", 1.2, LengthUnit::mm},
      {"33.5in", 0.8509, LengthUnit::in}, {"0.1cm", 0.001, LengthUnit::cm},
      {"7mm", 0.007, LengthUnit::mm},     {"1e2", 100.0, LengthUnit::bare},
  };
  for (const auto& c : cases) {
    const auto read = lookangle::read_length(c.text);
    // Stops the test here, since the checks below dereference the length.
    ASSERT_TRUE(read.length) << c.text << ": " << read.problem;
    // Compared exactly, with no tolerance: 33.5in must give the very double of the literal 0.8509,
    // so a conversion that rounds differently in the last bit fails.
    EXPECT_EQ(read.length->metres, c.metres) << c.text;
    EXPECT_EQ(read.length->unit, c.unit) << c.text;
  }
}

// One decimal comma earns a corrected text that keeps sign and unit; "1,2,3", with two, gets the
// general refusal.
TEST(Length, RefusalsSayHowToMendTheText) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"0,6", "write 0.6 (a point, not a comma)"},
      {"0,45m", "write 0.45m (a point, not a comma)"},
      {"-1,5ft", "write -1.5ft (a point, not a comma)"},
      {"3yd", R"(unknown unit "yd" in "3yd": use mm, cm, m, in or ft)"},
      {"60 c m", R"(unknown unit "c m" in "60 c m": use mm, cm, m, in or ft)"},
      {"cm", "not a length: \"cm\" (a number, then mm, cm, m, in or ft; metres without one)"},
      {"", "not a length: \"\" (a number, then mm, cm, m, in or ft; metres without one)"},
      {"1,2,3", "not a length: \"1,2,3\" (a number, then mm, cm, m, in or ft; metres without one)"},
  };
  for (const auto& c : cases) {
    const auto read = lookangle::read_length(c.text);
    EXPECT_FALSE(read.length) << c.text;
    EXPECT_EQ(read.problem, c.problem) << c.text;
  }
}

// 5 passes and 5.5 is questioned; a written unit settles it, even 60m, and unreadable text raises
// no question.
TEST(Length, ABareDishOverFiveMetresIsQuestioned) {
  EXPECT_EQ(lookangle::bare_dish_question("60"), "a 60 m dish? write 60cm, or 60m if you mean it");
  EXPECT_EQ(lookangle::bare_dish_question("5.5"),
            "a 5.5 m dish? write 5.5cm, or 5.5m if you mean it");
  for (const char* unquestioned : {"5", "0.6", "60m", "60cm", "24in", "100ft", "0,6", "x"}) {
    EXPECT_FALSE(lookangle::bare_dish_question(unquestioned)) << unquestioned;
  }
}

TEST(Length, UnitSymbols) {
  EXPECT_EQ(lookangle::unit_symbol(LengthUnit::in), "in");
  // A bare number has an empty symbol, not "m".
  EXPECT_EQ(lookangle::unit_symbol(LengthUnit::bare), "");
}

}  // namespace
