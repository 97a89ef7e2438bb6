// The Sun's topocentric direction against ERFA's (the IAU's SOFA in the open):
// the Earth's orbit from eraEpv00, then aberration, precession-nutation, the
// Earth's rotation and the site's place, without refraction.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "sky/earth.h"
#include "sky/sun.h"
#include "sky/time.h"

namespace {

using lookangle::sky::Instant;
using lookangle::sky::Look;
using lookangle::sky::Observer;

constexpr double kRadian = std::numbers::pi / 180;

// The unit vector (north, east, up) of a look.
struct Direction {
  double north, east, up;
};

Direction direction(double elevation, double azimuth) {
  return {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
          std::sin(elevation)};
}

// ERFA's elevation and azimuth (radians) of the Sun's centre from the site at
// UTC instant `t`, UT1 taken as UTC as the model does, no polar motion, zero
// pressure (no refraction).
Direction erfa_sun(double latitude, double longitude, double height_m, double t) {
  const double day = std::floor(t / lookangle::sky::kSecondsPerDay);
  const double utc1 = lookangle::sky::kJulianDateOfUnixEpoch + day;
  const double utc2 = (t - day * lookangle::sky::kSecondsPerDay) / lookangle::sky::kSecondsPerDay;
  eraASTROM astrom{};
  double equation_of_origins = 0;
  const int status = eraApco13(utc1, utc2, 0, longitude * kRadian, latitude * kRadian, height_m, 0,
                               0, 0, 0, 0, 0.55, &astrom, &equation_of_origins);
  EXPECT_GE(status, 0);  // +1 is a year past ERFA's table of leap seconds: used as it stands
  // The Sun's geometric direction from the site: the site's heliocentric
  // unit vector turned round. (In the 8.3 minutes of light time the Sun
  // moves about the barycentre by some 6 km, 0.008".)
  double sun[3] = {-astrom.eh[0], -astrom.eh[1], -astrom.eh[2]};
  double ra = 0;
  double dec = 0;
  eraC2s(sun, &ra, &dec);
  double cirs_ra = 0;
  double cirs_dec = 0;
  eraAtciqz(ra, dec, &astrom, &cirs_ra, &cirs_dec);
  double azimuth = 0;
  double zenith = 0;
  double hour_angle = 0;
  double observed_dec = 0;
  double observed_ra = 0;
  eraAtioq(cirs_ra, cirs_dec, &astrom, &azimuth, &zenith, &hour_angle, &observed_dec, &observed_ra);
  return direction(std::numbers::pi / 2 - zenith, azimuth);
}

// The fractional part of i·x: an even spread over [0, 1) whatever i's range.
double spread(int i, double x) { return std::fmod(i * x, 1.0); }

TEST(SunAgainstErfa, TopocentricDirectionWithinAHundredthOfADegree) {
  constexpr int kInstants = 400;
  constexpr double k2000 = 946684800;   // 2000-01-01T00:00:00Z
  constexpr double k2100 = 4102444800;  // 2100-01-01T00:00:00Z
  double worst = 0;
  for (int i = 0; i < kInstants; ++i) {
    const double t = k2000 + spread(i, std::numbers::phi) * (k2100 - k2000);
    // Latitudes from pole to pole, the poles themselves among them.
    const double latitude = i % 100 == 0   ? 90.0
                            : i % 100 == 1 ? -90.0
                                           : -90 + 180 * spread(i, std::numbers::sqrt2);
    const double longitude = -180 + 360 * spread(i, std::numbers::sqrt3);
    const double height = 5000 * spread(i, std::numbers::inv_pi);
    const Look look = lookangle::sky::sun_look(Observer({latitude, longitude, height}), Instant{t});
    const Direction ours = direction(look.elevation * kRadian, look.azimuth * kRadian);
    const Direction theirs = erfa_sun(latitude, longitude, height, t);
    // The angle between the two directions, from their difference's length.
    const double chord =
        std::hypot(ours.north - theirs.north, ours.east - theirs.east, ours.up - theirs.up);
    const double angle = 2 * std::asin(chord / 2) / kRadian;
    EXPECT_LT(angle, 0.01) << "at " << t << " from " << latitude << ", " << longitude;
    worst = std::max(worst, angle);
  }
  std::printf("worst difference from ERFA: %.5f degrees\n", worst);
}

}  // namespace
