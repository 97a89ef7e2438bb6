#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/zone.h"

// Instants of the models. UT1 is taken as UTC (within 0.9 s) and leap
// seconds are not counted: every day has 86400 s, as in POSIX time.
namespace lookangle::sky {

struct Instant {
  double unix_seconds;  // seconds since 1970-01-01T00:00:00Z
};

inline constexpr double kSecondsPerDay = 86400;
inline constexpr double kJulianDateOfUnixEpoch = 2440587.5;
inline constexpr double kUnixSecondsOfJ2000 = 946728000;  // 2000-01-01T12:00:00Z

// Days from J2000.0 (2000-01-01T12:00:00, JD 2451545.0): small numbers, so
// that a double keeps about 1e-7 s of resolution.
inline constexpr double days_since_j2000(Instant t) {
  return (t.unix_seconds - kUnixSecondsOfJ2000) / kSecondsPerDay;
}

// The Julian date (to about 4e-5 s: prefer days_since_j2000 in sums).
inline constexpr double julian_date(Instant t) {
  return kJulianDateOfUnixEpoch + t.unix_seconds / kSecondsPerDay;
}

// The time from `from` to `to`, in days.
inline constexpr double days_between(Instant from, Instant to) {
  return (to.unix_seconds - from.unix_seconds) / kSecondsPerDay;
}

// A date on the proleptic Gregorian calendar (the Gregorian rules carried
// back before 1582): month 1 to 12, day 1 to 31.
struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

bool is_leap_year(std::int64_t year);
int days_in_month(std::int64_t year, int month);  // month 1 to 12

// Days from 1970-01-01 to the date (negative before it). The date is not
// checked: a day past the month's end counts on into the next month.
std::int64_t days_from_civil(const CivilDate& date);
// The date `days` after 1970-01-01; the inverse of days_from_civil.
CivilDate civil_from_days(std::int64_t days);

// The instant `seconds` + `nanoseconds` / 1e9 after 1970-01-01T00:00:00Z,
// nanoseconds in [0, 1e9). Every reader of a written instant builds it here
// from its exact parts, so that one instant written in two forms (a TLE's
// day of year, an ISO date) gives the same bits.
Instant instant_from_parts(std::int64_t seconds, std::int64_t nanoseconds);

// An instant as dishpoint takes it, in UTC: `2026-12-24T12:00:00Z`,
// `2026-12-24T12:00Z`, `2026-12-24 12:00:00`, `2026-12-24` (00:00), with
// seconds fractions of up to nine digits (`12:00:00.250Z`), `t` and `z` in
// either case, and a numeric offset instead of the Z (`+01:00`, `-0530`,
// `+01`). No zone at all is UTC. 24:00 (or 24:00:00) is the end of the day,
// the next day's 00:00. Years 1900 to 2199. `error` is empty on success, else
// says what is wrong ("month 13 is not 1 to 12").
struct TimeValue {
  Instant instant{0};
  std::string error;
};
TimeValue parse_time(std::string_view text);

// A duration as dishpoint takes it: a decimal number and a unit, s, m, h or
// d (`90m`, `24h`, `2d`, `3600s`, `1.5h`), digits on both sides of a point,
// at most 15 digits in all, no sign, no spaces. The unit is required: a bare
// number is refused. More than zero. `error` is empty on success, else says
// what is wrong ("needs a unit: s, m, h or d"). The seconds are the decimal
// times the unit's seconds rounded once when that product of whole numbers
// is below 2^53 (so `0.1h` is exactly 360 s), else twice.
struct DurationValue {
  double seconds = 0;
  std::string error;
};
DurationValue parse_duration(std::string_view text);

// `YYYY-MM-DDTHH:MM:SSZ`, with `.sss` when the instant rounded to the
// millisecond is not a whole second (59.9996 s is the next minute's 00).
// Years before 1000 or past 9999 keep their digits (`-0001`, `10000`); an
// instant that is not finite or lies past ±3e14 s (about 9.5 million years)
// gives "invalid time".
std::string format_time(Instant t);

// An offset from UTC as ISO 8601 writes it: "+01:00", "-03:30", "+00:00";
// "+00:19:32" where it is not whole minutes, as local mean times were.
std::string format_offset(int seconds);

// An instant in a zone's local time, as people read it:
// `2027-03-01 11:08:13 CET (+01:00)`; `.sss` as format_time has it, and no
// abbreviation when the zone has none.
std::string format_local_time(Instant t, const ZoneOffset& zone);

// The year as a decimal: the year plus the time since its 1 January 00:00
// over the year's length (365 or 366 days), as the World Magnetic Model
// takes its date: 2025-07-02T12:00Z is 2025.5.
double decimal_year(Instant t);

}  // namespace lookangle::sky
