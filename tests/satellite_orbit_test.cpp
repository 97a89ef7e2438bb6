// A satellite from its elements: the classes of orbits at their boundaries,
// real geosynchronous sets propagated to their sub-satellite points, and the
// geodetic point of an Earth-fixed position against Observer's position
// formula, which it inverts.
#include "dishpoint/model/satellite_orbit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <variant>

#include "readers/element_files.h"
#include "sky/earth.h"
#include "sky/sgp4.h"
#include "sky/sidereal.h"

namespace {

using lookangle::dish::class_name;
using lookangle::dish::classify_orbit;
using lookangle::dish::drift_of;
using lookangle::dish::is_geosynchronous;
using lookangle::dish::satellite_at;
using lookangle::dish::SatelliteAt;
using lookangle::dish::SatelliteClass;
using lookangle::sky::ElementSet;
using lookangle::sky::geodetic_of;
using lookangle::sky::Instant;
using lookangle::sky::Observer;
using lookangle::sky::Site;
using lookangle::sky::Vector;

constexpr double kRadian = std::numbers::pi / 180;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The mean motion (revolutions a day) whose drift is `drift` degrees a day.
double mean_motion_of_drift(double drift) { return (drift + 360.9856473) / 360; }

TEST(SatelliteClass, BoundariesOfDriftInclinationAndMeanMotion) {
  struct Case {
    double mean_motion;
    double inclination;
    SatelliteClass klass;
  };
  for (const Case& c : {
           Case{mean_motion_of_drift(0), 0, SatelliteClass::stationary},
           Case{mean_motion_of_drift(0.1199), 1.999, SatelliteClass::stationary},
           Case{mean_motion_of_drift(-0.1199), 1.999, SatelliteClass::stationary},
           Case{mean_motion_of_drift(0.1199), 2, SatelliteClass::inclined},
           Case{mean_motion_of_drift(-0.1199), 14, SatelliteClass::inclined},
           Case{mean_motion_of_drift(0.1201), 0, SatelliteClass::drifting},
           Case{mean_motion_of_drift(-0.1201), 5, SatelliteClass::drifting},
           Case{0.9, 0, SatelliteClass::drifting},
           Case{1.1, 0, SatelliteClass::drifting},
           Case{0.8999, 0, SatelliteClass::other},
           Case{1.1001, 0, SatelliteClass::other},
           Case{15.5, 51.6, SatelliteClass::other},
           Case{2.0056, 63.4, SatelliteClass::other},
       }) {
    EXPECT_EQ(classify_orbit(c.mean_motion, c.inclination), c.klass)
        << c.mean_motion << " rev/day, " << c.inclination << "°";
    EXPECT_EQ(is_geosynchronous(c.mean_motion), c.klass != SatelliteClass::other);
  }
  EXPECT_EQ(class_name(SatelliteClass::stationary), "stationary");
  EXPECT_EQ(class_name(SatelliteClass::inclined), "inclined");
  EXPECT_EQ(class_name(SatelliteClass::drifting), "drifting");
  EXPECT_EQ(class_name(SatelliteClass::other), "other");
  // East positive: faster than the Earth turns drifts east.
  EXPECT_NEAR(drift_of(1.02), 1.02 * 360 - 360.9856473, 1e-12);
  EXPECT_GT(drift_of(1.02), 6);
}

// The shipped samples (data/elements/geo-sample.tle), epoch 2026-12-20T06:00:00Z.
constexpr const char* kSamples =
    "SAMPLE STATIONARY 19.2E\n"
    "1 99901U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  9993\n"
    "2 99901   0.0412 278.1203 0001850 301.4467 338.4738  1.00271200 14126\n"
    "SAMPLE INCLINED 64.5E\n"
    "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
    "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65718\n"
    "SAMPLE DRIFTING\n"
    "1 99903U 26903A   26354.25000000 -.00000089  00000+0  00000+0 0  9993\n"
    "2 99903   0.8740  89.6608 0021488  12.0455  47.1345  1.02000000  3187\n";
constexpr double kSampleEpoch = 1797746400;  // 2026-12-20T06:00:00Z

ElementSet sample(std::size_t i) {
  const auto file = lookangle::sky::read_elements(kSamples, "samples");
  EXPECT_TRUE(file.problems.empty());
  EXPECT_EQ(file.sets.size(), 3U);
  return file.sets.at(i);
}

SatelliteAt at(const ElementSet& set, double days_from_epoch) {
  const auto init = lookangle::sky::sgp4_init(set);
  EXPECT_TRUE(init.ok());
  const Instant time{kSampleEpoch + days_from_epoch * 86400};
  auto result = satellite_at(set, init.propagator, time);
  EXPECT_TRUE(std::holds_alternative<SatelliteAt>(result));
  return std::get<SatelliteAt>(result);
}

TEST(SatelliteAt, StationarySetStaysOverItsSlot) {
  const ElementSet set = sample(0);
  for (const double days : {-5.0, -0.3, 0.0, 0.25, 1.0, 7.5}) {
    const SatelliteAt s = at(set, days);
    // Mean inclination 0.0412°, to which the Moon and the Sun add up to
    // 0.02° in these days; eccentricity 0.000185: 7.8 km either way.
    EXPECT_NEAR(s.figures.latitude, 0, 0.0412 + 0.03) << days;
    EXPECT_NEAR(s.figures.longitude, 19.2, 0.1) << days;
    EXPECT_NEAR(s.figures.radius_km, 42164.2, 7.8 + 1) << days;
    EXPECT_DOUBLE_EQ(s.figures.age_days, days);
    EXPECT_EQ(s.figures.klass, SatelliteClass::stationary);
    // The figures are the position's own.
    const Site point = geodetic_of(s.position);
    EXPECT_EQ(point.latitude, s.figures.latitude);
    EXPECT_EQ(point.longitude, s.figures.longitude);
    EXPECT_EQ(lookangle::sky::norm(s.position), s.figures.radius_km);
  }
  const SatelliteAt s = at(set, 0);
  EXPECT_EQ(s.figures.name, "SAMPLE STATIONARY 19.2E");
  EXPECT_EQ(s.figures.norad, 99901U);
  EXPECT_EQ(s.figures.cospar, "2026-901A");
  EXPECT_EQ(s.figures.epoch.unix_seconds, kSampleEpoch);
  EXPECT_EQ(s.figures.inclination, 0.0412);
  EXPECT_NEAR(s.figures.drift, 1.002712 * 360 - 360.9856473, 1e-12);
}

TEST(SatelliteAt, PositionIsTheRotatedPropagation) {
  const ElementSet set = sample(1);
  const auto init = lookangle::sky::sgp4_init(set);
  ASSERT_TRUE(init.ok());
  const Instant time{kSampleEpoch - 2.5 * 86400};
  const auto state = lookangle::sky::propagate(init.propagator, -2.5 * 1440);
  ASSERT_TRUE(state.ok());
  const Vector expected = lookangle::sky::teme_to_earth_fixed(state.state.position_km, time);
  const SatelliteAt s = std::get<SatelliteAt>(satellite_at(set, init.propagator, time));
  EXPECT_NEAR(s.position.x, expected.x, 1e-9);
  EXPECT_NEAR(s.position.y, expected.y, 1e-9);
  EXPECT_NEAR(s.position.z, expected.z, 1e-9);
}

TEST(SatelliteAt, InclinedSetSwingsNorthAndSouthByItsInclination) {
  const ElementSet set = sample(1);
  double north = -90;
  double south = 90;
  for (int hour = 0; hour <= 24; ++hour) {
    const SatelliteAt s = at(set, hour / 24.0);
    north = std::max(north, s.figures.latitude);
    south = std::min(south, s.figures.latitude);
    EXPECT_NEAR(s.figures.longitude, 64.5, 0.3) << hour;
    EXPECT_EQ(s.figures.klass, SatelliteClass::inclined);
  }
  EXPECT_NEAR(north, 5.1873, 0.05);
  EXPECT_NEAR(south, -5.1873, 0.05);
}

TEST(SatelliteAt, DriftingSetMovesEastByItsDrift) {
  const ElementSet set = sample(2);
  const SatelliteAt today = at(set, 0);
  const SatelliteAt later = at(set, 10);
  EXPECT_EQ(today.figures.klass, SatelliteClass::drifting);
  // The mean motion's drift is the mean one: the real orbit's stays within 0.05° a day of it.
  EXPECT_NEAR(lookangle::sky::normalise_longitude(
                  later.figures.longitude - today.figures.longitude - 10 * today.figures.drift),
              0, 0.5);
}

TEST(SatelliteAt, DecayGivesThePropagatorsError) {
  // A low orbit with an absurd drag term falls within a few days.
  ElementSet set;
  set.name = "FALLING";
  set.norad = 99999;
  set.epoch = Instant{kSampleEpoch};
  set.mean_motion = 16.2;
  set.eccentricity = 0.001;
  set.inclination = 51.6;
  set.bstar = 0.5;
  const auto init = lookangle::sky::sgp4_init(set);
  ASSERT_TRUE(init.ok());
  const auto result = satellite_at(set, init.propagator, Instant{kSampleEpoch + 30 * 86400});
  ASSERT_TRUE(std::holds_alternative<lookangle::sky::Sgp4Error>(result));
  EXPECT_NE(std::get<lookangle::sky::Sgp4Error>(result), lookangle::sky::Sgp4Error::none);
}

// A double in [0, 1) from 53 bits of the generator, alike on every C++ library.
double uniform(std::mt19937_64& bits) { return static_cast<double>(bits() >> 11) * 0x1p-53; }

TEST(GeodeticOf, InvertsObserversPositionFromTheSurfaceToBeyondGeostationary) {
  std::mt19937_64 bits(20261224);
  double worst_angle = 0;
  double worst_height_ulps = 0;
  for (int i = 0; i < 20000; ++i) {
    const double latitude = std::asin(2 * uniform(bits) - 1) / kRadian;
    const double longitude = 180 - 360 * uniform(bits);
    // Heights from 10 km below the ellipsoid to 100000 km, half near the surface.
    const double height_m =
        i % 2 == 0 ? -10000 + 20000 * uniform(bits) : 1e4 * std::pow(1e4, uniform(bits));
    const Site site{latitude, longitude, height_m};
    const Vector position = Observer(site).position();
    const Site back = geodetic_of(position);
    // The position formula rounds its coordinates to a few units in their
    // last place, which is all either direction can be held to: 1.4e-9 m a
    // unit at the surface, 9e-9 m at the geostationary radius.
    const double r_m = lookangle::sky::norm(position) * 1000;
    const double position_ulp = r_m * kEpsilon;
    EXPECT_NEAR(back.latitude, latitude, 1e-12) << i;
    // Near the axis a metre is many degrees of longitude.
    const double longitude_slack = 1e-12 / std::max(std::cos(latitude * kRadian), 1e-3);
    EXPECT_NEAR(lookangle::sky::normalise_longitude(back.longitude - longitude), 0, longitude_slack)
        << i;
    EXPECT_NEAR(back.height_m, height_m, 1e-9 + 4 * position_ulp) << i;
    worst_angle = std::max(worst_angle, std::fabs(back.latitude - latitude));
    worst_height_ulps =
        std::max(worst_height_ulps, std::fabs(back.height_m - height_m) / position_ulp);

    // And back again: the geodetic point's position is the position.
    const Vector again = Observer(back).position();
    const double again_ulp = lookangle::sky::norm(position) * kEpsilon;
    EXPECT_NEAR(again.x, position.x, 4 * again_ulp) << i;
    EXPECT_NEAR(again.y, position.y, 4 * again_ulp) << i;
    EXPECT_NEAR(again.z, position.z, 4 * again_ulp) << i;
  }
  std::ostringstream worst;
  worst << "latitude " << worst_angle << "°, height " << worst_height_ulps << " units of r";
  RecordProperty("worst", worst.str());
}

TEST(GeodeticOf, EquatorAndPoles) {
  const double a = lookangle::sky::kSemiMajorAxis;
  const double b = a * (1 - lookangle::sky::kFlattening);
  struct Case {
    Vector position;
    Site expected;
  };
  for (const Case& c : {
           Case{{a, 0, 0}, {0, 0, 0}},
           Case{{0, a + 1, 0}, {0, 90, 1000}},
           Case{{-(a + 0.001), 0, 0}, {0, 180, 1}},
           Case{{-(a + 0.001), -0.0, 0}, {0, 180, 1}},
           Case{{0, -42164.17, 0}, {0, -90, (42164.17 - a) * 1000}},
           Case{{0, 0, b}, {90, 0, 0}},
           Case{{0, 0, -b}, {-90, 0, 0}},
           Case{{0, 0, b + 35786}, {90, 0, 35786000}},
           Case{{0, 0, -(b - 5)}, {-90, 0, -5000}},
           // A micrometre off the axis: the normal there turns by p over
           // the polar radius of curvature, a² / b.
           Case{{1e-9, 0, b + 0.5}, {90 - 1e-9 / (a * a / b + 0.0005) / kRadian, 0, 500}},
           Case{{0, -1e-9, -(b + 0.5)}, {-90 + 1e-9 / (a * a / b + 0.0005) / kRadian, -90, 500}},
       }) {
    const Site got = geodetic_of(c.position);
    EXPECT_NEAR(got.latitude, c.expected.latitude, 1e-12) << c.position.x << " " << c.position.z;
    EXPECT_NEAR(got.longitude, c.expected.longitude, 1e-12) << c.position.y;
    EXPECT_NEAR(got.height_m, c.expected.height_m,
                1e-9 + 4 * 1000 * lookangle::sky::norm(c.position) * kEpsilon)
        << c.position.z;
    EXPECT_FALSE(std::signbit(got.longitude) && got.longitude == 0);
    EXPECT_FALSE(std::signbit(got.latitude) && got.latitude == 0);
  }
  // On the axis exactly: ±90°, longitude 0, the height from the pole.
  const Site north = geodetic_of({0, 0, 7000});
  EXPECT_EQ(north.latitude, 90);
  EXPECT_EQ(north.longitude, 0);
  EXPECT_NEAR(north.height_m, (7000 - b) * 1000, 1e-9);
  const Site negative_zeros = geodetic_of({-0.0, -0.0, -7000});
  EXPECT_EQ(negative_zeros.latitude, -90);
  EXPECT_EQ(negative_zeros.longitude, 0);
  EXPECT_FALSE(std::signbit(negative_zeros.longitude));
}

}  // namespace
