#pragma once

#include <cstdint>

// Instants of the models. UT1 is taken as UTC (within 0.9 s) and leap
// seconds are not counted: every day has 86400 s, as in POSIX time.
namespace geosync::sky {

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

}  // namespace geosync::sky
