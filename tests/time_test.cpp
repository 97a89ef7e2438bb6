// Instants and durations as dishpoint reads and writes them, and the calendar under them.
// The expected seconds were worked out apart from this code (with Python's
// datetime, which counts days the same proleptic Gregorian way).
#include "sky/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using lookangle::sky::civil_from_days;
using lookangle::sky::CivilDate;
using lookangle::sky::days_from_civil;
using lookangle::sky::decimal_year;
using lookangle::sky::format_time;
using lookangle::sky::Instant;
using lookangle::sky::parse_time;

// That is 20811 days of 86400 s plus 43200 s. Doubles of this size lie about 2.4e-7 s apart, so a
// finer fraction added to it is rounded to that grid.
constexpr double kNoon20261224 = 1798113600;  // 2026-12-24T12:00:00Z

// Each pair is checked in both directions. Day -1 catches a division that rounds toward zero
// instead of down, and the dates at the end of February and the start of March catch a leap day
// put in or left out: 1900 has none, 1600 and 2000 have one.
TEST(Calendar, KnownDatesCountFrom1970) {
  struct Case {
    CivilDate date;
    std::int64_t days;
  };
  for (const Case& c :
       {Case{{1970, 1, 1}, 0}, Case{{1969, 12, 31}, -1}, Case{{2000, 3, 1}, 11017},
        Case{{1900, 3, 1}, -25508}, Case{{1600, 2, 29}, -135081}, Case{{2400, 12, 31}, 157419},
        Case{{1, 1, 1}, -719162}, Case{{2026, 12, 24}, 20811}}) {
    EXPECT_EQ(days_from_civil(c.date), c.days) << c.date.year << "-" << c.date.month;
    const CivilDate back = civil_from_days(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

TEST(Calendar, EveryDayOfTwoThousandYearsGoesBothWays) {
  // 1200 to 3200: several 400-year cycles, and the century years that are
  // not leap years among them.
  std::int64_t days = days_from_civil({1200, 1, 1});
  // The expected date is stepped by hand, one day at a time, so that it owes nothing to
  // civil_from_days; the month lengths come from days_in_month.
  CivilDate expected{1200, 1, 1};
  while (expected.year < 3200) {
    const CivilDate got = civil_from_days(days);
    // ASSERT rather than EXPECT: one wrong leap day would shift every later date, and the walk
    // covers 730485 days, so it stops at the first mismatch and prints its day number.
    ASSERT_EQ(got.year, expected.year) << days;
    ASSERT_EQ(got.month, expected.month) << days;
    ASSERT_EQ(got.day, expected.day) << days;
    ASSERT_EQ(days_from_civil(expected), days);
    ++days;
    // The day moves first and is held against the length of the month it was in. After 28 February
    // 2100 the day becomes 29, which is more than 28, so the date turns to 1 March; in 2000 the
    // 29th stands.
    if (++expected.day > lookangle::sky::days_in_month(expected.year, expected.month)) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
  // The walk shows that the conversions agree with days_in_month; these pin the leap rule by
  // itself. 2000 divides by 400, 2100 by 100 but not by 400, 2024 by 4, and 2026 by none of them.
  EXPECT_TRUE(lookangle::sky::is_leap_year(2000));
  EXPECT_FALSE(lookangle::sky::is_leap_year(2100));
  EXPECT_TRUE(lookangle::sky::is_leap_year(2024));
  EXPECT_FALSE(lookangle::sky::is_leap_year(2026));
}

// A text without a zone is read as UTC, and a date alone as its midnight. An offset is taken away
// from the written time: 13:00+01:00 and 06:30-05:30 are both 12:00 UTC. 24:00 is the midnight
// that ends the day, 1798070400 + 86400 = 1798156800. The first and the last second of the
// accepted years are here too.
TEST(ParseTime, AcceptedForms) {
  struct Case {
    const char* text;
    double unix_seconds;
  };
  for (const Case& c : {
           Case{"2026-12-24T12:00:00Z", kNoon20261224},
           Case{"2026-12-24T12:00Z", kNoon20261224},
           Case{"2026-12-24 12:00:00", kNoon20261224},
           Case{"2026-12-24T12:00:00", kNoon20261224},
           Case{"2026-12-24t12:00:00z", kNoon20261224},
           Case{"2026-12-24", 1798070400},
           Case{"2026-12-24T12:00:00.250Z", kNoon20261224 + 0.25},
           Case{"2026-12-24T12:00:00.5", kNoon20261224 + 0.5},
           Case{"2026-12-24T12:00:00.123456789Z", kNoon20261224 + 0.123456789},
           Case{"2026-12-24T13:00:00+01:00", kNoon20261224},
           Case{"2026-12-24T13:00+0100", kNoon20261224},
           Case{"2026-12-24T13:00+01", kNoon20261224},
           Case{"2026-12-24T06:30:00-05:30", kNoon20261224},
           Case{"2026-12-24T06:30-0530", kNoon20261224},
           Case{"2026-12-24T12:00:00-00:00", kNoon20261224},
           Case{"2026-12-24T24:00", 1798156800},
           Case{"2026-12-24T24:00:00.000Z", 1798156800},
           Case{"2024-02-29", 1709164800},
           Case{"1900-01-01", -2208988800},
           Case{"2199-12-31T23:59:59Z", 7258118399},
           Case{"1970-01-01T00:59:59+01:00", -1},
       }) {
    const auto value = parse_time(c.text);
    // An empty error is the sign of success, so it is checked beside the value: a refused text
    // then shows its reason and not just a wrong number.
    EXPECT_EQ(value.error, "") << c.text;
    // The comparison is exact, fractions included. The parser has to reach the very double that
    // adding the fraction to the whole seconds gives; one step off, about 2.4e-7 s, fails.
    EXPECT_EQ(value.instant.unix_seconds, c.unix_seconds) << c.text;
  }
}

// Columns count from 1 and point at the first character that does not fit, not at the start of its
// field: in 2026-1-01 the month begins at column 6 but the complaint is about the "-" at column 7.
// A text that stops too soon names its last column instead. A two-byte UTF-8 character is quoted
// whole, and a newline as \x0A, so the message stays on one line.
TEST(ParseTime, RefusedWithWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {
           Case{"", "no time given: expected a date such as 2026-12-24"},
           Case{"now", "unexpected \"n\" at column 1: expected the year (four digits)"},
           Case{"2026-02-30", "day 30 is not a day of February 2026 (1 to 28)"},
           Case{"2023-02-29", "day 29 is not a day of February 2023 (1 to 28)"},
           Case{"2026-04-31", "day 31 is not a day of April 2026 (1 to 30)"},
           Case{"2026-12-00", "day 0 is not a day of December 2026 (1 to 31)"},
           Case{"2026-13-01", "month 13 is not 1 to 12"},
           Case{"2026-00-01", "month 0 is not 1 to 12"},
           Case{"1899-12-31", "year 1899 is outside 1900 to 2199"},
           Case{"2200-01-01", "year 2200 is outside 1900 to 2199"},
           Case{"20266-01-01", R"(unexpected "6" at column 5: expected "-" after the year)"},
           Case{"2026-1-01", "unexpected \"-\" at column 7: expected the month (two digits)"},
           Case{"2026-12-24T24:00:01", "the time is past 24:00, the end of the day"},
           Case{"2026-12-24T24:00:00.001", "the time is past 24:00, the end of the day"},
           Case{"2026-12-24T25:00", "hour 25 is past 24"},
           Case{"2026-12-24T12:60", "minute 60 is past 59"},
           Case{"2026-12-24T23:59:60Z", "second 60 is past 59 (leap seconds are not counted)"},
           Case{"2026-12-24T12", "the text ends after column 13: expected \":\" after the hour"},
           Case{"2026-12-24T", "the text ends after column 11: expected the hour (two digits)"},
           Case{"2026-12-24T12:00:00.",
                "the text ends after column 20: expected the seconds' "
                "fraction (digits)"},
           Case{"2026-12-24T12:00:00.1234567891",
                "the seconds' fraction has more than nine digits"},
           Case{"2026-12-24x",
                "unexpected \"x\" at column 11: expected \"T\" or a blank between "
                "the date and the time, or the end"},
           Case{"2026-12-24  12:00",
                "unexpected \" \" at column 12: expected the hour (two digits)"},
           Case{"2026-12-24T12:00ZZ",
                "unexpected \"Z\" at column 18: expected the end after the "
                "zone"},
           Case{"2026-12-24T12:00 UTC",
                "unexpected \" \" at column 17: expected \"Z\", an offset "
                "such as +01:00, or the end"},
           Case{"2026-12-24T12:00+24:00", "offset hour 24 is past 23"},
           Case{"2026-12-24T12:00+01:60", "offset minute 60 is past 59"},
           Case{"2026-12-24T12:00+1",
                "the text ends after column 18: expected the offset's "
                "hours (two digits)"},
           Case{"2026-12-24T12:00+01:0",
                "the text ends after column 21: expected the offset's "
                "minutes (two digits)"},
           Case{"2026-12-24 12:00:00\xC3\xA9",
                "unexpected \"\xC3\xA9\" at column 20: expected "
                "\"Z\", an offset such as +01:00, or the end"},
           Case{"2026-12-24T12:00\n",
                "unexpected \"\\x0A\" at column 17: expected \"Z\", an "
                "offset such as +01:00, or the end"},
       }) {
    const auto value = parse_time(c.text);
    // The whole message is compared, so any change of wording in the parser has to be made here as
    // well. What the instant holds after a refusal is left open.
    EXPECT_EQ(value.error, c.error) << c.text;
  }
}

// The number is multiplied by its unit in seconds, so 1.5h is 1.5 × 3600 = 5400. Leading zeros do
// not make it octal: 007s is 7.
TEST(ParseDuration, TakesANumberAndAUnit) {
  struct Case {
    const char* text;
    double seconds;
  };
  for (const Case& c : {Case{"90m", 5400}, Case{"24h", 86400}, Case{"2d", 172800},
                        Case{"3600s", 3600}, Case{"1.5h", 5400}, Case{"0.1h", 360},
                        Case{"0.25s", 0.25}, Case{"10m", 600}, Case{"007s", 7}}) {
    const auto value = lookangle::sky::parse_duration(c.text);
    EXPECT_EQ(value.error, "") << c.text;
    EXPECT_EQ(value.seconds, c.seconds) << c.text;
  }
}

// Everything after the number counts as the unit, which is why 1.5.2h is refused for the unit
// ".2h" and "90 m" for " m" with its blank. Units are lower case. The digit limit counts both
// sides of the point: 1234567890.123456 has 10 + 6 = 16.
TEST(ParseDuration, SaysWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c :
       {Case{"90", R"("90" needs a unit: s, m, h or d)"},
        Case{"", R"("" is not a duration: a number and a unit, s, m, h or d (90m, 1.5h))"},
        Case{"-5m", R"("-5m" is not a duration: a number and a unit, s, m, h or d (90m, 1.5h))"},
        Case{".5h", R"(".5h" is not a duration: a number and a unit, s, m, h or d (90m, 1.5h))"},
        Case{"5.h", R"("5.h" needs digits after the point)"},
        Case{"90x", R"("90x" has the unit "x", not s, m, h or d)"},
        Case{"90M", R"("90M" has the unit "M", not s, m, h or d)"},
        Case{"90 m", R"("90 m" has the unit " m", not s, m, h or d)"},
        Case{"1.5.2h", R"("1.5.2h" has the unit ".2h", not s, m, h or d)"},
        Case{"90min", R"("90min" has the unit "min", not s, m, h or d)"},
        Case{"0.0m", R"("0.0m" is not more than 0)"},
        Case{"1234567890.123456s", R"("1234567890.123456s" has more than 15 digits)"}}) {
    EXPECT_EQ(lookangle::sky::parse_duration(c.text).error, c.error) << c.text;
  }
}

// Rounding to milliseconds has to come before the split into date and time, or 23:59:59.9996 could
// not carry into the next day. A fraction that rounds to zero is left out. Times before 1970 count
// down from the day's start, so -0.5 is 23:59:59.500 of the day before. Years outside what
// parse_time accepts are still written, but NaN, infinity and 1e15 are not.
TEST(FormatTime, WholeSecondsAndRoundedMilliseconds) {
  struct Case {
    double unix_seconds;
    const char* text;
  };
  for (const Case& c : {
           Case{kNoon20261224, "2026-12-24T12:00:00Z"},
           Case{kNoon20261224 + 0.25, "2026-12-24T12:00:00.250Z"},
           Case{kNoon20261224 + 0.0004, "2026-12-24T12:00:00Z"},
           Case{kNoon20261224 + 0.0006, "2026-12-24T12:00:00.001Z"},
           Case{kNoon20261224 + 0.9994, "2026-12-24T12:00:00.999Z"},
           Case{1798156799.9996, "2026-12-25T00:00:00Z"},  // 23:59:59.9996 is the next day
           Case{0, "1970-01-01T00:00:00Z"},
           Case{-0.5, "1969-12-31T23:59:59.500Z"},
           Case{-2208988800, "1900-01-01T00:00:00Z"},
           Case{951782400, "2000-02-29T00:00:00Z"},
           Case{-62135596800, "0001-01-01T00:00:00Z"},
           Case{-62167219200 - 86400, "-0001-12-31T00:00:00Z"},
           Case{253402300800, "10000-01-01T00:00:00Z"},
           Case{NAN, "invalid time"},
           Case{INFINITY, "invalid time"},
           Case{1e15, "invalid time"},
       }) {
    EXPECT_EQ(format_time(Instant{c.unix_seconds}), c.text) << c.unix_seconds;
  }
}

TEST(FormatTime, WhatItWritesReadsBackWithinHalfAMillisecond) {
  // Instants across the accepted years, with fractions of every size.
  for (int i = 0; i < 950; ++i) {
    // Steps of about 114 days with an uneven fraction. The last, i = 949, lies near 7.16e9 s,
    // before the end of 2199 at 7258118399, so parse_time accepts every text made here. More
    // rounds or a longer step could leave that range.
    const double t = -2208988800 + i * 9876543.21987;
    const std::string text = format_time(Instant{t});
    const auto back = parse_time(text);
    ASSERT_EQ(back.error, "") << text;
    // Half a millisecond is the most that rounding can move the time. The extra 1e-6 allows for
    // the doubles themselves, which lie almost that far apart at the late end of the range.
    ASSERT_LE(std::fabs(back.instant.unix_seconds - t), 0.0005 + 1e-6) << text;
    // Writing the instant that was read back must change nothing, so repeated saving and loading
    // cannot drift.
    ASSERT_EQ(format_time(back.instant), text);
  }
}

TEST(Instants, OneInstantFromTwoWritingsHasTheSameBits) {
  // 2020-10-13T04:52:48.472320 as an ISO text and as a TLE's day 287.20333880
  // (0.20333880 days are 17568472320 µs): both build it from the same parts.
  const auto iso = parse_time("2020-10-13T04:52:48.472320");
  ASSERT_EQ(iso.error, "");
  // Day 1 of the year is 1 January itself, so day 287 lies 286 days after it.
  const std::int64_t day = days_from_civil({2020, 1, 1}) + 286;
  // Whole seconds and nanoseconds go in as separate integers. Adding the day's fraction as a
  // floating-point number could round differently and end in another last bit, which the exact
  // comparison below would show.
  const Instant tle = lookangle::sky::instant_from_parts(day * 86400 + 17568, 472320000);
  EXPECT_EQ(iso.instant.unix_seconds, tle.unix_seconds);
}

// The divisor is the length of the year at hand, 365 or 366 days. With an average of 365.25 the
// middle of 2025 would not come out as exactly .5.
TEST(DecimalYear, TheYearsFractionOverItsOwnLength) {
  struct Case {
    const char* time;
    double year;
  };
  for (const Case& c : {
           Case{"2025-01-01", 2025.0},
           Case{"2025-07-02T12:00Z", 2025.5},  // 182.5 of 365 days
           Case{"2024-07-02", 2024.5},         // 183 of 366 days
           Case{"2027-07-02T12:00Z", 2027.5},
           Case{"2030-01-01", 2030.0},
           Case{"2026-12-31T12:00Z", 2026 + 364.5 / 365},
           Case{"2028-12-31T12:00Z", 2028 + 365.5 / 366},
       }) {
    const auto t = parse_time(c.time);
    ASSERT_EQ(t.error, "") << c.time;
    // The division may round, so a few last-place units are allowed here, unlike in the parsing
    // tests.
    EXPECT_DOUBLE_EQ(decimal_year(t.instant), c.year) << c.time;
  }
  // Just before 1 January: still the old year, all but finished.
  const double end = decimal_year(Instant{1798761600 - 0.001});  // 2027-01-01 less 1 ms
  // One millisecond is about 3e-11 of a year, while doubles near 2027 lie about 2e-13 apart, so
  // the result can and must stay below the new year. The lower bound leaves about 0.3 s.
  EXPECT_LT(end, 2027.0);
  EXPECT_GT(end, 2026.99999999);
}

}  // namespace

namespace {

using lookangle::ZoneOffset;
using lookangle::sky::format_local_time;
using lookangle::sky::format_offset;

// The offset, in seconds and positive to the east, is added before the date is worked out, so the
// day and the year may differ from UTC's: 23:30 on 31 December with 7200 is 01:30 on 1 January. An
// empty abbreviation leaves a single blank before the bracket.
TEST(LocalTimeText, TheZonesTimeWithItsAbbreviationAndOffset) {
  struct Case {
    double unix_seconds;
    ZoneOffset zone;
    const char* text;  // worked by hand from the UTC time and the offset
  };
  const Case cases[] = {
      {1803895693, {3600, "CET"}, "2027-03-01 11:08:13 CET (+01:00)"},
      {1803895693, {7200, "SAST"}, "2027-03-01 12:08:13 SAST (+02:00)"},
      {1798759800, {7200, "SAST"}, "2027-01-01 01:30:00 SAST (+02:00)"},  // the new year there
      {1798759800, {-12600, "NST"}, "2026-12-31 20:00:00 NST (-03:30)"},
      {1798759800, {20700, "+0545"}, "2027-01-01 05:15:00 +0545 (+05:45)"},
      {1798759800, {0, ""}, "2026-12-31 23:30:00 (+00:00)"},
      {1798759800.25, {3600, "CET"}, "2027-01-01 00:30:00.250 CET (+01:00)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_local_time(Instant{c.unix_seconds}, c.zone), c.text) << c.text;
  }
  // Seconds are written when the offset has any: 1172 is 19 × 60 + 32.
  EXPECT_EQ(format_offset(1172), "+00:19:32");  // Amsterdam Mean Time, to the second
  // The hours are zero here, so the sign cannot come from them and has to be taken from the whole
  // offset.
  EXPECT_EQ(format_offset(-1172), "-00:19:32");
  EXPECT_EQ(format_offset(0), "+00:00");
  EXPECT_EQ(format_offset(-36000), "-10:00");
}

}  // namespace
