// The line of sight over an obstacle on the spherical Earth: heights against
// R cos e / cos(e + d/R) − R worked to 40 digits (mpmath), the rule of thumb
// of the trade, and the clearing figures against each other.
#include "sky/obstacle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using lookangle::sky::clear_distance;
using lookangle::sky::clearance;
using lookangle::sky::Obstacle;
using lookangle::sky::sight_height;

struct HeightCase {
  double elevation;
  double distance_m;
  double height_m;  // R cos e / cos(e + d/R) − R, R = 6371 km, to 40 digits
};

TEST(SightHeight, MatchesTheSphereWorkedOutToFortyDigits) {
  const HeightCase cases[] = {
      {35, 3.048, 2.1342340205229677808},      // ten feet away
      {35, 30, 21.006366040415404683},         // a house across the street
      {10, 20, 3.5265729584909201315},         //
      {30, 1000, 577.48108681260443334},       //
      {0, 50000, 196.20657353736022037},       // along the ground: the ground's fall
      {5, 50000, 4573.8701209579676207},       //
      {-0.5, 50000, -240.12932809801915353},   // going down, still under the dish's level
      {-0.5, 100000, -87.859693741603229194},  // coming back up
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(sight_height(c.elevation, c.distance_m), c.height_m, 1e-12 * c.distance_m)
        << c.elevation << "° at " << c.distance_m << " m";
  }
}

TEST(SightHeight, FlatNearbyAndCurvedFarAway) {
  // Near the dish the ground is flat: d tan e, the trade's "35 degrees: 7 feet
  // of clearance per 10 feet of distance" (tan 35° = 0.7002).
  EXPECT_NEAR(sight_height(35, 3.048), 3.048 * std::tan(35 * std::acos(-1.0) / 180), 1e-5);
  EXPECT_NEAR(sight_height(35, 3.048) / 3.048, 0.7, 0.0005);
  // Along the ground at 50 km the Earth has fallen away by d²/2R, 196.2 m.
  EXPECT_NEAR(sight_height(0, 50000), 50000.0 * 50000 / (2 * 6371000.0), 0.01);
  // A ray going down is back at the dish's level after −2eR (−0.5°: 111.19 km).
  EXPECT_NEAR(sight_height(-0.5, 2 * 0.5 * std::acos(-1.0) / 180 * 6371000), 0, 1e-8);
  EXPECT_EQ(sight_height(35, 0), 0);
  EXPECT_EQ(sight_height(90, 0), 0);
  // Straight up, or nearly, the ray never comes down to 100 km.
  EXPECT_EQ(sight_height(90, 1), std::numeric_limits<double>::infinity());
  EXPECT_EQ(sight_height(89.5, 100000), std::numeric_limits<double>::infinity());
  EXPECT_GT(sight_height(89, 100000), 5e7);
}

TEST(ClearDistance, WhereTheRayReachesTheHeight) {
  struct Case {
    double elevation;
    double height_m;
    double distance_m;  // R (acos(R cos e / (R + h)) − e), to 40 digits
  };
  const Case cases[] = {
      {0, 100, 35695.704693374019917},
      {35, 2.1336, 3.0470945260790278044},  // seven feet: a little under ten feet away
      {20, 50, 137.36872401781221575},
      {-0.1, 10, 26964.454673479068897},  // beyond the dip below the dish's level
      {0, 784.6, 99981.734894645259917},  // just within the reach
  };
  for (const auto& c : cases) {
    const auto distance = clear_distance(c.elevation, c.height_m);
    ASSERT_TRUE(distance.has_value()) << c.elevation << "°, " << c.height_m << " m";
    EXPECT_NEAR(*distance, c.distance_m, 1e-14 * c.distance_m) << c.elevation << "°";
  }
  EXPECT_FALSE(clear_distance(0, 1000).has_value());  // 112.9 km: beyond the reach
  EXPECT_FALSE(clear_distance(-1, 1).has_value());    // the dip alone is 222 km long
  for (const double elevation : {-5.0, 0.0, 35.0, 90.0}) {
    EXPECT_EQ(clear_distance(elevation, 0), 0.0);
    EXPECT_EQ(clear_distance(elevation, -20), 0.0);
  }
  EXPECT_NEAR(*clear_distance(90, 1000), 0, 1e-9);  // straight up
}

TEST(Clearance, TallestAndNearestAgreeWithTheClearance) {
  const Obstacle obstacles[] = {{3.048, 2.1336}, {30, 25},  {500, 12},   {20000, 300},
                                {50000, -30},    {2000, 0}, {80000, 150}};
  for (const double elevation : {-0.3, 0.0, 5.0, 22.5, 35.0, 61.0, 89.0}) {
    for (const auto& obstacle : obstacles) {
      const auto at = clearance(obstacle, elevation);
      EXPECT_EQ(at.clear, at.clearance_m >= 0);
      EXPECT_DOUBLE_EQ(at.clearance_m, at.tallest_m - obstacle.height_m);
      // An obstacle as tall as `tallest` at its distance grazes the ray.
      EXPECT_NEAR(clearance({obstacle.distance_m, at.tallest_m}, elevation).clearance_m, 0, 1e-9);
      // One of its height at `nearest` grazes it too, and is blocked just nearer.
      if (at.nearest_m && obstacle.height_m > 0) {
        const double nearest = *at.nearest_m;
        EXPECT_NEAR(clearance({nearest, obstacle.height_m}, elevation).clearance_m, 0,
                    1e-8 * (1 + obstacle.height_m));
        EXPECT_LT(clearance({nearest * (1 - 1e-6), obstacle.height_m}, elevation).clearance_m, 0);
        EXPECT_EQ(at.clear, obstacle.distance_m >= nearest) << elevation << "°";
      }
    }
  }
  // Seven feet at ten feet under 35°: clears by 0.6 mm.
  const auto seven_feet = clearance({3.048, 2.1336}, 35);
  EXPECT_TRUE(seven_feet.clear);
  EXPECT_NEAR(seven_feet.clearance_m, 2.1342340205229677808 - 2.1336, 1e-12);
  ASSERT_TRUE(seven_feet.nearest_m.has_value());
  EXPECT_NEAR(*seven_feet.nearest_m, 3.0470945260790278044, 1e-12);
  // A roof 8 m up 10 m away blocks a satellite at 30°, the Earth flat to 0.1 mm.
  const auto roof = clearance({10, 8}, 30);
  EXPECT_FALSE(roof.clear);
  EXPECT_NEAR(roof.clearance_m, 10 * std::tan(std::acos(-1.0) / 6) - 8, 1e-4);
}

}  // namespace

namespace {

using lookangle::sky::passing;

struct PassingCase {
  const char* name;
  double azimuth, width_m, distance_m;  // the obstacle's
  double satellite;                     // the satellite's azimuth
  double offset;                        // worked by hand, degrees
  double half_width;                    // atan(width / 2 / distance), worked apart
  bool within;
};

// The offset is the turn from the obstacle's azimuth to the satellite's,
// clockwise positive, the shorter way round; the half-width is the angle
// half the width subtends at the dish.
TEST(ObstaclePassing, TheSatellitesSideAndOffsetAgainstTheObstaclesAngularWidth) {
  const PassingCase cases[] = {
      {"a tree SSW, the satellite SE", 202.5, 2, 10, 143.8, -58.7, 5.710593137499643, false},
      {"across north, to the right", 350, 1, 40, 5, 15, 0.7161599454704085, false},
      {"across north, to the left", 10, 1, 40, 355, -15, 0.7161599454704085, false},
      {"behind the dish", 0, 1, 12, 180, 180, 2.3859440303888126, false},
      {"as wide as it is far: 45 degrees either side", 100, 2, 1, 144.9, 44.9, 45, true},
      {"just beyond the edge", 100, 2, 1, 145.1, 45.1, 45, false},
      {"straight at it", 143.8, 1, 12, 143.8, 0, 2.3859440303888126, true},
  };
  for (const auto& c : cases) {
    const auto found = passing({c.distance_m, 5, c.azimuth, c.width_m}, c.satellite);
    ASSERT_TRUE(found) << c.name;
    EXPECT_NEAR(found->offset, c.offset, 1e-9) << c.name;
    EXPECT_NEAR(found->half_width, c.half_width, 1e-12) << c.name;
    EXPECT_EQ(found->within, c.within) << c.name;
  }
  EXPECT_FALSE(passing({10, 5}, 143.8)) << "an obstacle without an azimuth is in the line of sight";
}

}  // namespace
