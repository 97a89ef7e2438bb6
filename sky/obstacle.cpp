#include "sky/obstacle.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "common/angle_unit.h"

namespace lookangle::sky {

namespace {

constexpr double kR = kMeanEarthRadiusMetres;

}  // namespace

// In the plane of the ray and the Earth's centre, the ray leaving radius R at
// elevation e is the line r cos(e + θ) = R cos e, θ the angle at the centre
// (d / R). Its height R cos e / cos(e + θ) − R is written as
// 2R sin(e + θ/2) sin(θ/2) / cos(e + θ), the same without the cancellation of
// two radii: good to the last places from a millimetre to the reach.
double sight_height(double elevation, double distance_m) {
  const double e = elevation * kRadian;
  const double theta = distance_m / kR;
  const double c = std::cos(e + theta);
  if (c <= 0) {
    return std::numeric_limits<double>::infinity();
  }
  return 2 * kR * std::sin(e + theta / 2) * std::sin(theta / 2) / c;
}

// The ray reaches radius R + h where cos(e + θ) = R cos e / (R + h): past
// the ray's foot by ψ = e + θ, whose sine and cosine times R + h are
// q = √((R + h)² − R² cos²e) and R cos e (q's factor R + h − R cos e being
// h + 2R sin²(e/2), free of cancellation). For h > 0, ψ > |e|: the one
// crossing, past any dip of a ray going down. θ = ψ − e is taken from its own
// sine and cosine times R + h, cos e (q − R sin e) and R cos²e + q sin e,
// where q − R sin e is h (2R + h) / (q + R sin e) for e ≥ 0: no cancellation
// of ψ against e, so that a metre or less away the distance keeps its last
// places.
std::optional<double> clear_distance(double elevation, double height_m) {
  if (height_m <= 0) {
    return 0.0;
  }
  const double e = elevation * kRadian;
  const double sin_e = std::sin(e);
  const double cos_e = std::cos(e);
  const double half_sine = std::sin(e / 2);
  const double below = height_m + 2 * kR * half_sine * half_sine;
  const double above = kR + height_m + kR * cos_e;
  const double q = std::sqrt(below * above);
  const double rise = e >= 0 ? height_m * (2 * kR + height_m) / (q + kR * sin_e) : q - kR * sin_e;
  const double theta = std::atan2(cos_e * rise, kR * cos_e * cos_e + q * sin_e);
  const double distance = kR * theta;
  if (distance > kObstacleReachMetres) {
    return std::nullopt;
  }
  return distance;
}

Clearance clearance(const Obstacle& obstacle, double elevation) {
  const double tallest = sight_height(elevation, obstacle.distance_m);
  const double margin = tallest - obstacle.height_m;
  return {margin, margin >= 0, tallest, clear_distance(elevation, obstacle.height_m)};
}

std::optional<Passing> passing(const Obstacle& obstacle, double satellite_azimuth) {
  if (!obstacle.azimuth) {
    return std::nullopt;
  }
  double offset = std::fmod(satellite_azimuth - *obstacle.azimuth, 360.0);
  if (offset > 180) {
    offset -= 360;
  } else if (offset <= -180) {
    offset += 360;
  }
  const double half_width = std::atan2(obstacle.width_m / 2, obstacle.distance_m) / kRadian;
  return Passing{offset + 0.0, half_width, std::fabs(offset) <= half_width};
}

}  // namespace lookangle::sky
