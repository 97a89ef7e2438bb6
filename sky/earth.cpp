#include "sky/earth.h"

#include <cmath>
#include <numbers>

namespace geosync::sky {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadian = kPi / 180;
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);  // e² = f(2 − f)

// The elevation of `sight` over the plane across `up`, in degrees.
double elevation_of(const Vector& sight, const Vector& east, const Vector& north,
                    const Vector& up) {
  return std::atan2(dot(sight, up), std::hypot(dot(sight, east), dot(sight, north))) / kRadian;
}

}  // namespace

// The angle (degrees) into [0, 360).
double full_turn(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) {
    a += 360;
  }
  return a >= 360 ? 0 : a;
}

double norm(const Vector& a) { return std::sqrt(dot(a, a)); }

Vector geostationary_position(double longitude) {
  const double r = geostationary_radius();
  const double lambda = longitude * kRadian;
  return {r * std::cos(lambda), r * std::sin(lambda), 0};
}

double geostationary_radius() {
  static const double radius =
      std::cbrt(kGravitationalParameter * kSiderealDay * kSiderealDay / (4 * kPi * kPi));
  return radius;
}

double normalise_longitude(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a > 180) {
    a -= 360;
  } else if (a <= -180) {
    a += 360;
  }
  return a;
}

Observer::Observer(const Site& site) : site_(site) {
  const double phi = site.latitude * kRadian;
  const double lambda = site.longitude * kRadian;
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double sin_lambda = std::sin(lambda);
  const double cos_lambda = std::cos(lambda);
  const double n = kSemiMajorAxis / std::sqrt(1 - kEccentricitySquared * sin_phi * sin_phi);
  const double h = site.height_m / 1000;
  position_ = {(n + h) * cos_phi * cos_lambda, (n + h) * cos_phi * sin_lambda,
               (n * (1 - kEccentricitySquared) + h) * sin_phi};
  east_ = {-sin_lambda, cos_lambda, 0};
  north_ = {-sin_phi * cos_lambda, -sin_phi * sin_lambda, cos_phi};
  up_ = {cos_phi * cos_lambda, cos_phi * sin_lambda, sin_phi};
}

double Observer::elevation_at(double satellite_longitude) const {
  return elevation_of(geostationary_position(satellite_longitude) - position_, east_, north_, up_);
}

Look Observer::look_at(double satellite_longitude) const {
  return look_at(geostationary_position(satellite_longitude));
}

Look Observer::look_at(const Vector& target) const {
  const Vector sight = target - position_;
  const double range = norm(sight);

  Look look{};
  look.elevation = elevation_of(sight, east_, north_, up_);
  look.range_km = range;
  look.delay_ms = range / kLightSpeed * 1000;
  if (std::hypot(dot(sight, east_), dot(sight, north_)) <= 1e-12 * range) {
    look.vertical = dot(sight, up_) > 0 ? Vertical::up : Vertical::down;
    return look;
  }
  look.azimuth = full_turn(std::atan2(dot(sight, east_), dot(sight, north_)) / kRadian);

  // The polarisation reference (the Earth's axis) and the observer's up,
  // both projected onto the plane across the line of sight.
  const Vector l = (1 / range) * sight;
  const Vector z{0, 0, 1};
  const Vector p_z = z - dot(z, l) * l;
  const Vector p_u = up_ - dot(up_, l) * l;
  double skew = std::atan2(dot(l, cross(p_u, p_z)), dot(p_u, p_z)) / kRadian;
  // A polarisation is an axis, not a direction: into (-90, 90].
  if (skew > 90) {
    skew -= 180;
  } else if (skew <= -90) {
    skew += 180;
  }
  look.skew = skew;
  return look;
}

Look look_at(double satellite_longitude, const Site& site) {
  return Observer(site).look_at(satellite_longitude);
}

double magnetic_azimuth(double azimuth, double declination) {
  return full_turn(azimuth - declination);
}

std::optional<Arc> visible_arc(const Site& site, double mask_deg) {
  return Observer(site).visible_arc(mask_deg);
}

std::optional<Arc> Observer::visible_arc(double mask_deg) const {
  const auto elevation_off = [&](double offset) { return elevation_at(site_.longitude + offset); };
  if (elevation_off(0) < mask_deg) {
    return std::nullopt;
  }
  if (elevation_off(180) >= mask_deg) {  // near a pole under a negative mask: all of it
    return Arc{-180, 180, true};
  }
  // The elevation falls as the satellite moves off the observer's meridian,
  // alike either way. A closed form gives the offset where it meets the mask:
  // with x the cosine of the offset, r cos φ x − P·U = sin(mask) |S − P|,
  // where |S − P|² = r² + |P|² − 2 r ρ x and ρ = (N + h) cos φ.
  const double r = geostationary_radius();
  const double phi = site_.latitude * kRadian;
  const double rho = std::hypot(position_.x, position_.y);
  const double a = r * std::cos(phi);
  const double b = dot(position_, up_);
  const double s = std::sin(mask_deg * kRadian);
  const double c = r * r + dot(position_, position_);
  const double d = 2 * r * rho;
  // (a x − b)² = s² (c − d x), the root on the side of the mask's sign.
  const double qa = a * a;
  const double qb = -(2 * a * b - s * s * d);
  const double qc = b * b - s * s * c;
  const double root = std::sqrt(std::fmax(qb * qb - 4 * qa * qc, 0));
  const double x1 = (-qb + root) / (2 * qa);
  const double x2 = (-qb - root) / (2 * qa);
  const double x = (s >= 0) == (a * x1 - b >= 0) ? x1 : x2;
  double offset = std::acos(std::fmax(-1.0, std::fmin(1.0, x))) / kRadian;

  // Refined by the secant method on the elevation itself, to far below 1e-9°.
  double previous = offset + 1e-6;
  double f_previous = elevation_off(previous) - mask_deg;
  for (int i = 0; i < 8; ++i) {
    const double f = elevation_off(offset) - mask_deg;
    if (f == 0 || f == f_previous) {
      break;
    }
    const double next = offset - f * (offset - previous) / (f - f_previous);
    previous = offset;
    f_previous = f;
    offset = std::fmax(0.0, std::fmin(180.0, next));
    if (std::fabs(offset - previous) < 1e-12) {
      break;
    }
  }
  return Arc{normalise_longitude(site_.longitude - offset),
             normalise_longitude(site_.longitude + offset), false};
}

}  // namespace geosync::sky
