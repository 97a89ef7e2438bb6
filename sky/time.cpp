/*
 * Converts written dates, clock times and durations to and from seconds, using whole-number
 * calendar arithmetic. parse_time passes one Reader by reference through date, clock and zone; the
 * first failure leaves its message in the result and ends the parse, and only checked fields reach
 * days_from_civil. The fields are summed as integers and become a double at the last step, in
 * instant_from_parts. format_time runs the other way through floor_div and civil_from_days, and
 * format_local_time edits its text. The string-returning checkers and readers here give "" for
 * success.
 */
#include "sky/time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/text.h"
#include "common/utf8.h"

namespace lookangle::sky {

namespace {

// The integer twin of kSecondsPerDay, so that splitting an instant into day and time of day stays
// exact.
constexpr std::int64_t kSecondsInDay = 86400;
// The longest text of format_time: a year of seven digits and its sign (3e14
// s before 1970), and the milliseconds.
constexpr std::size_t kLongestTime = 28;
constexpr std::int64_t kNanosecondsInSecond = 1'000'000'000;

// The proleptic Gregorian calendar repeats every 400 years, 146097 days
// (400 × 365 + 97 leap days).
constexpr std::int64_t kDaysIn400Years = 146097;
// Counted from 1 March, the leap day is the last day of the year; 0000-03-01
// (a year that starts a 400-year cycle) lies 719468 days before 1970-01-01.
constexpr std::int64_t kDaysFromMarch0000To1970 = 719468;
// Days before each month of a year that starts on 1 March.
constexpr std::array<int, 12> kDaysBeforeMonthFromMarch{0,   31,  61,  92,  122, 153,
                                                        184, 214, 245, 275, 306, 337};

// Rounds towards minus infinity, where C++ division rounds towards zero. Second -1 must fall on
// day -1 (1969-12-31) with 86399 s left over; plain division would give day 0 and -1 s. `b` must
// not be 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

// These bounds apply to the year as written, in date_error only. An offset may still carry the
// instant past them: 1900-01-01T00:00+01:00 lies in 1899. The calendar functions and format_time
// take years far outside.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2199;

// Reads the text left to right, with messages that name the column.
class Reader {
 public:
  // Keeps a view, not a copy: the text must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  [[nodiscard]] bool at_end() const { return at_ >= text_.size(); }
  [[nodiscard]] char peek() const { return at_end() ? '\0' : text_[at_]; }
  // Tests the end itself rather than comparing with peek(), whose '\0' at the end could also be a
  // character of the text.
  [[nodiscard]] bool next_is(char c) const { return !at_end() && text_[at_] == c; }
  // Does not check the end: callers skip only after next_is has matched a character.
  void skip() { ++at_; }

  // Exactly `count` digits, else nothing, the reader then at the first
  // character that is not one.
  std::optional<int> digits(std::size_t count) {
    // An int holds any nine digits (999999999 is below 2^31), so `count` must not exceed 9.
    int value = 0;
    for (std::size_t i = 0; i < count; ++i, ++at_) {
      if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
        return std::nullopt;
      }
      value = value * 10 + (text_[at_] - '0');
    }
    return value;
  }

  [[nodiscard]] std::size_t count_digits() const {
    std::size_t n = 0;
    while (at_ + n < text_.size() && text_[at_ + n] >= '0' && text_[at_ + n] <= '9') {
      ++n;
    }
    return n;
  }

  // Why the text does not go on as `expected` says.
  [[nodiscard]] std::string unexpected(std::string_view expected) const {
    // At the end the position is one past the last character, hence the - 1: "2026-1" ends after
    // column 6.
    if (at_end()) {
      return "the text ends after column " + std::to_string(utf8_column(text_, at_) - 1) +
             ": expected " + std::string(expected);
    }
    // At least one byte is taken, so the quoted piece is not empty even if utf8_length gives 0.
    const std::size_t length = std::max<std::size_t>(1, utf8_length(text_, at_));
    return "unexpected " + quoted(text_.substr(at_, length)) + " at column " +
           std::to_string(utf8_column(text_, at_)) + ": expected " + std::string(expected);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Reads `count` digits into `value`, else says what was expected.
bool read_field(Reader& reader, std::size_t count, int& value, std::string& error,
                std::string_view what) {
  const auto digits = reader.digits(count);
  // The reader now stands at the character that failed, not at the field's start: in "2026-1x" the
  // message names the x. `value` is left as it was.
  if (!digits) {
    error = reader.unexpected(what);
    return false;
  }
  value = *digits;
  return true;
}

bool read_char(Reader& reader, char c, std::string& error, std::string_view what) {
  // A mismatch does not move the reader, so that the message names the character found.
  if (!reader.next_is(c)) {
    error = reader.unexpected(what);
    return false;
  }
  reader.skip();
  return true;
}

std::string date_error(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear) {
    return "year " + std::to_string(year) + " is outside " + std::to_string(kFirstYear) + " to " +
           std::to_string(kLastYear);
  }
  if (month < 1 || month > 12) {
    return "month " + std::to_string(month) + " is not 1 to 12";
  }
  // Only reached with a month of 1 to 12, which days_in_month needs for its table. For 2026-02-29
  // `last` is 28 and the day is refused.
  const int last = days_in_month(year, month);
  if (day < 1 || day > last) {
    return "day " + std::to_string(day) + " is not a day of " +
           kMonthNames.at(static_cast<std::size_t>(month - 1)) + " " + std::to_string(year) +
           " (1 to " + std::to_string(last) + ")";
  }
  return {};
}

// The defaults are 00:00 UTC, which a date with no time keeps. The fields hold the digits as
// written and may be out of range until clock_error has passed them.
struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int64_t nanoseconds = 0;
  int offset_seconds = 0;  // east of Greenwich positive: local time minus UTC
};

// Tests upper bounds only, since the fields are read from digits without a sign. Second 60 is
// tested before the general case to get its own message.
std::string clock_error(const ClockTime& t) {
  if (t.hour > 24) {
    return "hour " + std::to_string(t.hour) + " is past 24";
  }
  if (t.minute > 59) {
    return "minute " + std::to_string(t.minute) + " is past 59";
  }
  if (t.second == 60) {
    return "second 60 is past 59 (leap seconds are not counted)";
  }
  if (t.second > 59) {
    return "second " + std::to_string(t.second) + " is past 59";
  }
  // Hour 24 passes only as exactly 24:00:00. parse_time needs no special case for it: 24 × 3600 s
  // added to the day is the next day's 00:00.
  if (t.hour == 24 && (t.minute != 0 || t.second != 0 || t.nanoseconds != 0)) {
    return "the time is past 24:00, the end of the day";
  }
  return {};
}

// The zone after the time: nothing, Z, or ±HH, ±HHMM, ±HH:MM.
// The offset after its sign, [+-]HH[[:]MM], into `t` (`sign` -1 west of
// Greenwich): "" or what is wrong.
std::string read_offset(Reader& reader, int sign, ClockTime& t) {
  int hours = 0;
  int minutes = 0;
  std::string error;
  if (!read_field(reader, 2, hours, error, "the offset's hours (two digits)")) {
    return error;
  }
  // After a colon the minutes are required, so "+01:" fails. Without one, "+0130" takes the second
  // branch, and "+01" skips both and keeps 0 minutes.
  if (reader.next_is(':')) {
    reader.skip();
    if (!read_field(reader, 2, minutes, error, "the offset's minutes (two digits)")) {
      return error;
    }
  } else if (!reader.at_end()) {
    if (!read_field(reader, 2, minutes, error, "the offset's minutes or the end")) {
      return error;
    }
  }
  if (hours > 23) {
    return "offset hour " + std::to_string(hours) + " is past 23";
  }
  if (minutes > 59) {
    return "offset minute " + std::to_string(minutes) + " is past 59";
  }
  // The sign covers hours and minutes together: -05:30 gives -(18000 + 1800) = -19800.
  t.offset_seconds = sign * (hours * 3600 + minutes * 60);
  return {};
}

std::string read_zone(Reader& reader, ClockTime& t) {
  constexpr std::string_view kZone = "\"Z\", an offset such as +01:00, or the end";
  if (reader.at_end()) {
    return {};
  }
  if (reader.next_is('Z') || reader.next_is('z')) {
    reader.skip();
  } else if (reader.next_is('+') || reader.next_is('-')) {
    // The sign has to be read before skip() moves past it.
    const int sign = reader.peek() == '-' ? -1 : 1;
    reader.skip();
    if (std::string error = read_offset(reader, sign, t); !error.empty()) {
      return error;
    }
  } else {
    return reader.unexpected(kZone);
  }
  // With the test at the top, this makes success mean that the whole text was used: "12:00Zx" is
  // refused here.
  if (!reader.at_end()) {
    return reader.unexpected("the end after the zone");
  }
  return {};
}

// HH:MM[:SS[.fraction]] and the zone.
std::string read_clock(Reader& reader, ClockTime& t) {
  std::string error;
  if (!read_field(reader, 2, t.hour, error, "the hour (two digits)") ||
      !read_char(reader, ':', error, "\":\" after the hour") ||
      !read_field(reader, 2, t.minute, error, "the minutes (two digits)")) {
    return error;
  }
  // The seconds are optional, but a fraction is looked for only after them: "12:00.5" goes on to
  // read_zone, which refuses the point.
  if (reader.next_is(':')) {
    reader.skip();
    if (!read_field(reader, 2, t.second, error, "the seconds (two digits)")) {
      return error;
    }
    if (reader.next_is('.')) {
      reader.skip();
      // digits() needs an exact count, so the run is measured first. Refusing more than nine
      // digits before reading keeps the value within an int.
      const std::size_t count = reader.count_digits();
      if (count == 0) {
        return reader.unexpected("the seconds' fraction (digits)");
      }
      if (count > 9) {
        return "the seconds' fraction has more than nine digits";
      }
      int fraction = 0;
      // Cannot fail, as count_digits has just found these digits; hence the ignored result.
      static_cast<void>(read_field(reader, count, fraction, error, "digits"));
      t.nanoseconds = fraction;
      // Scales the digits to nine places: ".25" reads as 25 with a count of 2, and seven more tens
      // make 250000000 ns.
      for (std::size_t i = count; i < 9; ++i) {
        t.nanoseconds *= 10;
      }
    }
  }
  error = read_zone(reader, t);
  if (!error.empty()) {
    return error;
  }
  // Ranges are checked once the whole text has been read, so a malformed text is reported as such
  // before an hour of 25 is.
  return clock_error(t);
}

// `width` is the least number of digits and leaves out the sign: -1 at width 4 gives "-0001", and
// 10000 keeps its five digits.
void append_padded(std::string& out, std::int64_t value, int width) {
  std::array<char, 20> digits;  // |INT64_MIN| has 19
  // Negated as unsigned, because -INT64_MIN overflows a signed 64-bit integer.
  auto magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The digits are filled in from the back, lowest first. The loop body runs at least once, so
  // that 0 gives one digit.
  char* first = digits.data() + digits.size();
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    out += '-';
  }
  for (auto n = digits.data() + digits.size() - first; n < width; ++n) {
    out += '0';
  }
  out.append(first, static_cast<std::size_t>(digits.data() + digits.size() - first));
}

}  // namespace

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1 to 12 makes at() throw, except that nothing is looked up for a leap February.
int days_in_month(std::int64_t year, int month) {
  constexpr std::array<int, 12> kLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) {
    return 29;
  }
  return kLengths.at(static_cast<std::size_t>(month - 1));
}

// For 2000-01-01 the year from March is 1999: cycle 4, year 399 of it, month 10. The day of the
// cycle is 145635 + 99 - 3 + 306 = 146037, and 584388 + 146037 - 719468 = 10957.
std::int64_t days_from_civil(const CivilDate& date) {
  // Years from 1 March: January and February belong to the year before.
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const int month_from_march = date.month <= 2 ? date.month + 9 : date.month - 3;
  // Rounding down keeps the year of the cycle at 0 to 399 for negative years too: year -1 is year
  // 399 of cycle -1.
  const std::int64_t cycle = floor_div(year, 400);
  const std::int64_t year_of_cycle = year - cycle * 400;  // 0 to 399
  // Each year of the cycle before this one has 365 days, and one more when
  // the February at its end is a leap year's (years of the cycle below 400).
  const std::int64_t day_of_cycle =
      year_of_cycle * 365 + year_of_cycle / 4 - year_of_cycle / 100 +
      kDaysBeforeMonthFromMarch.at(static_cast<std::size_t>(month_from_march)) + date.day - 1;
  return cycle * kDaysIn400Years + day_of_cycle - kDaysFromMarch0000To1970;
}

// Undoes days_from_civil by peeling off cycles, centuries, four-year blocks and years. Day 10957
// is day 146037 of cycle 4: century 3, block 24, year 3, day 306, which is 1 January 2000.
CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t from_march_0000 = days + kDaysFromMarch0000To1970;
  const std::int64_t cycle = floor_div(from_march_0000, kDaysIn400Years);
  const std::int64_t day_of_cycle = from_march_0000 - cycle * kDaysIn400Years;
  // The cycle's centuries have 36524 days but the last, 36525 (its final
  // year ends in 29 February of a year divisible by 400); within a century,
  // blocks of four years have 1461 days but the last of the first three
  // centuries, 1460; within a block, years of 365 days but the last, 366.
  const std::int64_t century = std::min<std::int64_t>(day_of_cycle / 36524, 3);
  // Without the cap at 3, the cycle's last day, 146096, would divide to century 4. Capped, it is
  // day 36524 of century 3, a 29 February.
  const std::int64_t day_of_century = day_of_cycle - century * 36524;
  const std::int64_t block = day_of_century / 1461;
  const std::int64_t day_of_block = day_of_century - block * 1461;
  const std::int64_t year_of_block = std::min<std::int64_t>(day_of_block / 365, 3);
  // The cap on the year does the same for a block's last day: 1460 / 365 is 4, but year 3 with day
  // 365 gives 29 February.
  const auto day_of_year = static_cast<int>(day_of_block - year_of_block * 365);
  // Searches down from February for the last month starting on or before the day. It stops at
  // March at the latest, whose entry is 0.
  int month_from_march = 11;
  while (kDaysBeforeMonthFromMarch.at(static_cast<std::size_t>(month_from_march)) > day_of_year) {
    --month_from_march;
  }
  const int day =
      day_of_year - kDaysBeforeMonthFromMarch.at(static_cast<std::size_t>(month_from_march)) + 1;
  const int month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year_from_march = cycle * 400 + century * 100 + block * 4 + year_of_block;
  return {month <= 2 ? year_from_march + 1 : year_from_march, month, day};
}

// The sum keeps only a double's resolution, about 2.4e-7 s for present-day instants, so the last
// nanosecond digits are rounded away.
Instant instant_from_parts(std::int64_t seconds, std::int64_t nanoseconds) {
  return Instant{static_cast<double>(seconds) +
                 static_cast<double>(nanoseconds) / static_cast<double>(kNanosecondsInSecond)};
}

TimeValue parse_time(std::string_view text) {
  TimeValue result;
  if (text.empty()) {
    result.error = "no time given: expected a date such as 2026-12-24";
    return result;
  }
  Reader reader(text);
  int year = 0;
  int month = 0;
  int day = 0;
  // An alias, so that the helpers write straight into the result. On failure `instant` stays 0, a
  // valid time, so callers must test `error`.
  std::string& error = result.error;
  if (!read_field(reader, 4, year, error, "the year (four digits)") ||
      !read_char(reader, '-', error, "\"-\" after the year") ||
      !read_field(reader, 2, month, error, "the month (two digits)") ||
      !read_char(reader, '-', error, "\"-\" after the month") ||
      !read_field(reader, 2, day, error, "the day (two digits)")) {
    return result;
  }
  // Must come before days_from_civil, which does not check the date and looks the month up in a
  // table.
  error = date_error(year, month, day);
  if (!error.empty()) {
    return result;
  }
  ClockTime clock;
  if (!reader.at_end()) {
    if (reader.next_is('T') || reader.next_is('t') || reader.next_is(' ')) {
      reader.skip();
    } else {
      error = reader.unexpected("\"T\" or a blank between the date and the time, or the end");
      return result;
    }
    error = read_clock(reader, clock);
    if (!error.empty()) {
      return result;
    }
  }
  // The offset is local time minus UTC, so it is subtracted: 12:00+01:00 is 11:00Z. An offset can
  // move the result to another day, which the plain sum of seconds handles.
  const std::int64_t seconds = days_from_civil({year, month, day}) * kSecondsInDay +
                               std::int64_t{clock.hour} * 3600 + std::int64_t{clock.minute} * 60 +
                               clock.second - clock.offset_seconds;
  result.instant = instant_from_parts(seconds, clock.nanoseconds);
  return result;
}

std::string format_offset(int seconds) {
  // The sign is taken off first so that division and remainder act on a non-negative number:
  // -12600 gives 3 h and 30 min, "-03:30".
  const int magnitude = seconds < 0 ? -seconds : seconds;
  std::string out(1, seconds < 0 ? '-' : '+');
  append_padded(out, magnitude / 3600, 2);
  out += ':';
  append_padded(out, magnitude / 60 % 60, 2);
  if (magnitude % 60 != 0) {
    out += ':';
    append_padded(out, magnitude % 60, 2);
  }
  return out;
}

std::string format_local_time(Instant t, const ZoneOffset& zone) {
  // Shifts the instant by the offset and formats it as if it were UTC; the Z, no longer true, is
  // then removed.
  std::string text = format_time({t.unix_seconds + zone.seconds});
  if (!text.ends_with('Z')) {
    return text;  // "invalid time"
  }
  text.pop_back();
  text[text.find('T')] = ' ';
  if (!zone.abbreviation.empty()) {
    text += ' ' + zone.abbreviation;
  }
  return text + " (" + format_offset(zone.seconds) + ")";
}

std::string format_time(Instant t) {
  constexpr double kLimit = 3e14;
  const double x = t.unix_seconds;
  // Written as a negated <= so that NaN, for which every comparison is false, is refused too. The
  // limit also keeps the cast to 64 bits in range.
  if (!(std::fabs(x) <= kLimit)) {
    return "invalid time";
  }
  // Floor, not truncation, keeps the fraction non-negative before 1970: -0.25 becomes second -1
  // and 750 ms, 23:59:59.750.
  const double whole = std::floor(x);
  auto seconds = static_cast<std::int64_t>(whole);
  // x - floor(x) is exact; the milliseconds are rounded once, and a fraction
  // that rounds to 1000 carries into the seconds.
  auto milliseconds = static_cast<std::int64_t>(std::round((x - whole) * 1000));
  // The carry comes before the split into day and time, so that it can run on through the minute,
  // hour, date and year.
  if (milliseconds == 1000) {
    ++seconds;
    milliseconds = 0;
  }
  const std::int64_t days = floor_div(seconds, kSecondsInDay);
  const std::int64_t of_day = seconds - days * kSecondsInDay;
  const CivilDate date = civil_from_days(days);
  std::string out;
  out.reserve(kLongestTime);
  append_padded(out, date.year, 4);
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
  out += 'T';
  append_padded(out, of_day / 3600, 2);
  out += ':';
  append_padded(out, of_day / 60 % 60, 2);
  out += ':';
  append_padded(out, of_day % 60, 2);
  if (milliseconds != 0) {
    out += '.';
    append_padded(out, milliseconds, 3);
  }
  out += 'Z';
  return out;
}

double decimal_year(Instant t) {
  // The cast needs a finite instant within the 64-bit range. Floor puts an instant just before
  // midnight on 1 January in the old year.
  const auto seconds = static_cast<std::int64_t>(std::floor(t.unix_seconds));
  const std::int64_t year = civil_from_days(floor_div(seconds, kSecondsInDay)).year;
  const std::int64_t start = days_from_civil({year, 1, 1}) * kSecondsInDay;
  const std::int64_t length = (is_leap_year(year) ? 366 : 365) * kSecondsInDay;
  return static_cast<double>(year) +
         (t.unix_seconds - static_cast<double>(start)) / static_cast<double>(length);
}

namespace {

constexpr int kMostDigits = 15;  // every 15-digit whole number is exact in a double

// Gives 0 for an unknown unit, which parse_duration tests for. Only lower-case letters match.
double unit_seconds(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 60;
    case 'h':
      return 3600;
    case 'd':
      return 86400;
    default:
      return 0;
  }
}

}  // namespace

DurationValue parse_duration(std::string_view text) {
  const std::string label = quoted(text) + " ";
  std::size_t at = 0;
  // Whole and decimal digits gather in one integer, the point being remembered as `decimals`:
  // "1.5h" gives 15 and 1, then 15 × 3600 / 10 = 5400 s.
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  // `read` counts this run alone, while `count` runs on over both sides of the point.
  const auto read_digits = [&](int& read) {
    read = 0;
    for (; at < text.size() && is_digit(text[at]); ++at, ++read) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
      ++count;
    }
  };
  int whole = 0;
  read_digits(whole);
  if (whole == 0) {
    return {0, label + "is not a duration: a number and a unit, s, m, h or d (90m, 1.5h)"};
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    read_digits(decimals);
    if (decimals == 0) {
      return {0, label + "needs digits after the point"};
    }
  }
  // A very long number may have wrapped `digits`, which is defined for unsigned integers; it is
  // refused here before the value is used. Leading zeros count as digits.
  if (count > kMostDigits) {
    return {0, label + "has more than " + std::to_string(kMostDigits) + " digits"};
  }
  const std::string_view unit = text.substr(at);
  if (unit.empty()) {
    return {0, label + "needs a unit: s, m, h or d"};
  }
  // The size is tested first, so "min" is refused as a whole rather than read as m.
  if (unit.size() != 1 || unit_seconds(unit[0]) == 0) {
    return {0, label + "has the unit " + quoted(unit) + ", not s, m, h or d"};
  }
  if (digits == 0) {
    return {0, label + "is not more than 0"};
  }
  double scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;  // exact: 10^15 is below 2^53
  }
  // Multiplies before dividing so that the product of whole numbers is formed first: 0.1h is 1 ×
  // 3600 / 10, with no rounded 0.1 in between.
  const double seconds = static_cast<double>(digits) * unit_seconds(unit[0]) / scale;
  return {seconds, {}};
}

}  // namespace lookangle::sky
