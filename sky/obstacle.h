#pragma once

#include <optional>

// Whether the line of sight toward a satellite passes over an obstacle in
// front of the dish, on a spherical Earth.
//
// Lengths are metres; elevations degrees above the horizon, -90 to 90. The
// line of sight is a straight ray leaving the dish at the satellite's
// elevation. Distances are along the ground (arc length on the sphere) from
// the dish toward the satellite's azimuth, 0 or more. Heights are radial,
// above the sphere through the dish (the dish's own level, which the Earth's
// curvature makes fall away with distance): positive above it, negative below.
namespace lookangle::sky {

// The Earth's mean radius, 6371 km: the IUGG's R₁ is 6371.0088 km, and the
// sphere stands in for the ellipsoid's local curvature only to 0.5% anyway.
inline constexpr double kMeanEarthRadiusMetres = 6371000.0;

// How far the nearest clearing distance is looked for.
inline constexpr double kObstacleReachMetres = 100000.0;

struct Obstacle {
  double distance_m;  // along the ground from the dish, ≥ 0
  double height_m;    // of its top, above the dish's level
  // Where it stands: the true azimuth (degrees, [0, 360)) of its middle as
  // seen from the dish. None: taken to stand in the line of sight, whatever
  // the satellite's azimuth.
  std::optional<double> azimuth{};
  double width_m = 1;  // across the line from the dish to it, > 0
};

struct Clearance {
  // The line of sight's height over the obstacle's top: negative when it is
  // blocked. +∞ where the ray never gets that far over the ground
  // (sight_height).
  double clearance_m;
  bool clear;  // clearance_m ≥ 0: a line of sight grazing the top clears it
  // The line of sight's height above the dish's level at the obstacle's
  // distance: the tallest obstacle that clears there. +∞ as clearance_m is.
  double tallest_m;
  // The least distance at which an obstacle of this height clears; nullopt
  // when none within kObstacleReachMetres does.
  std::optional<double> nearest_m;
};

// The height (m) of the line of sight leaving the dish at `elevation`
// (degrees) above the dish's level at `distance_m` along the ground:
// R cos e / cos(e + d/R) − R, about d tan e + d²/2R at low elevations. +∞
// at distances the ray never gets over, where e + d/R ≥ 90° (it leaves the
// Earth behind before the ground has turned that far: within 100 km only
// for e above 89.1°). Negative while a ray going down is below the dish's
// level; it rises back to that level at d = −2eR.
double sight_height(double elevation, double distance_m);

// The least distance (m) at which the line of sight at `elevation` (degrees)
// is at `height_m` or above: 0 for a height at or below the dish's level (the
// ray starts there), else where the ray reaches the height (for a ray going
// down, beyond the dip below the dish's level); nullopt beyond
// kObstacleReachMetres. For a ray going down an obstacle below the dish's
// level clears at 0 and near the dish, but may be blocked further out where
// the ray dips below it.
std::optional<double> clear_distance(double elevation, double height_m);

// The obstacle against the line of sight at `elevation` (degrees), as if
// it stood in it.
Clearance clearance(const Obstacle& obstacle, double elevation);

// How the satellite's direction passes an obstacle that stands at an azimuth.
struct Passing {
  // The satellite's azimuth less the obstacle's, degrees in (-180, 180]:
  // positive to the obstacle's right (clockwise) as the dish faces it.
  double offset;
  // Half the angle its width subtends at the dish: atan(width / 2 / distance), degrees.
  double half_width;
  bool within;  // |offset| ≤ half_width: the direction meets it
};

// The obstacle against the satellite's true azimuth (degrees); none for an
// obstacle without an azimuth.
std::optional<Passing> passing(const Obstacle& obstacle, double satellite_azimuth);

}  // namespace lookangle::sky
