#include "sky/earth.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/angle_unit.h"
#include "common/exact_arithmetic.h"

namespace lookangle::sky {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);  // e² = f(2 − f)

}  // namespace

namespace {

// std::fmod(x, 360), exactly, without the library's general remainder loop.
// Below 2^52 in size x is a whole multiple of its last place, and so is any
// whole number of turns under it, so x less q turns is exact; q, from the
// rounded quotient, may be one turn too many, which one turn back mends,
// exactly too, the remainder being a double. A zero keeps x's sign, as fmod's.
double turns_remainder(double x) {
  constexpr double kExact = 4503599627370496.0;  // 2^52
  if (!(std::fabs(x) < kExact)) {
    return std::fmod(x, 360.0);
  }
  const auto q = static_cast<double>(static_cast<std::int64_t>(x / 360));
  double r = x - q * 360;
  if (x > 0 && r < 0) {
    r += 360;
  } else if (x < 0 && r > 0) {
    r -= 360;
  }
  return r == 0 ? std::copysign(0.0, x) : r;
}

}  // namespace

// The angle (degrees) into [0, 360).
double full_turn(double degrees) {
  double a = turns_remainder(degrees);
  if (a < 0) {
    a += 360;
  }
  return a >= 360 ? 0 : a;
}

double norm(const Vector& a) { return std::sqrt(dot(a, a)); }

double angle_between(const Vector& a, const Vector& b) {
  return std::atan2(norm(cross(a, b)), dot(a, b)) / kRadian;
}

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
  double a = turns_remainder(degrees);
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

double Observer::elevation_of(const Vector& sight) const {
  return std::atan2(dot(sight, up_), std::hypot(dot(sight, east_), dot(sight, north_))) / kRadian;
}

double Observer::elevation_at(double satellite_longitude) const {
  return elevation_of(geostationary_position(satellite_longitude) - position_);
}

Look Observer::look_at(double satellite_longitude) const {
  return look_at(geostationary_position(satellite_longitude));
}

Look Observer::look_at(const Vector& target) const {
  const Vector sight = target - position_;
  const double range = norm(sight);

  Look look{};
  look.elevation = elevation_of(sight);
  look.range_km = range;
  look.delay_ms = range / kLightSpeed * 1000;
  // Straight up or down: hypot(e, n) is at least |e| and |n|, so it is
  // worked out only when both are within the limit.
  const double e = dot(sight, east_);
  const double n = dot(sight, north_);
  const double limit = 1e-12 * range;
  if (std::fabs(e) <= limit && std::fabs(n) <= limit && std::hypot(e, n) <= limit) {
    look.vertical = dot(sight, up_) > 0 ? Vertical::up : Vertical::down;
    return look;
  }
  look.azimuth = full_turn(std::atan2(e, n) / kRadian);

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
  // The elevation falls as the satellite moves off the observer's meridian,
  // alike either way. A closed form gives the offset where it meets the mask:
  // with x the cosine of the offset, r cos φ x − P·U = sin(mask) |S − P|,
  // where |S − P|² = r² + |P|² − 2 r ρ x and ρ = (N + h) cos φ.
  const double r = geostationary_radius();
  const double rho = std::hypot(position_.x, position_.y);
  const double a = r * north_.z;  // north's z is cos φ
  const double b = dot(position_, up_);
  const double s = std::sin(mask_deg * kRadian);
  const double c = r * r + dot(position_, position_);
  const double d = 2 * r * rho;
  // (S − P)·U − sin(mask) |S − P| = |S − P| (sin(elevation) − sin(mask)) at
  // the offset whose cosine is x, km: its sign is the elevation's against
  // the mask. Where it stands clear of 1 m (rounding leaves it within about
  // 1e-10 km, the elevation itself within 1e-13°), that sign settles the
  // comparison; nearer, the elevation is worked out.
  const auto excess_sign = [&](double x) {
    constexpr double kClear = 1e-3;  // km
    const double excess = a * x - b - s * std::sqrt(std::fmax(c - d * x, 0));
    return excess > kClear ? 1 : excess < -kClear ? -1 : 0;
  };
  const int meridian = excess_sign(1);
  if (meridian < 0 || (meridian == 0 && elevation_off(0) < mask_deg)) {
    return std::nullopt;
  }
  const int opposite = excess_sign(-1);
  if (opposite > 0 || (opposite == 0 && elevation_off(180) >= mask_deg)) {
    return Arc{-180, 180, true};  // near a pole under a negative mask: all of it
  }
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

// Bowring's iteration on the reduced latitude β ("Transformation from spatial
// to geographical coordinates", Survey Review 23, 1976): with tan β = (1 − f)
// tan φ, tan φ = (z + e'² b sin³β) / (p − e² a cos³β), from Bowring's start
// tan β = z / ((1 − f) p). One step leaves up to 5e-7° far out (the start is
// the surface's); two reach the last place from the surface to 400000 km;
// the third is margin. Sines and cosines are carried as vectors, so nothing
// divides by cos φ at the poles.
//
// The height is the distance from the foot point (a cos β, b sin β) along
// the normal (cos φ, sin φ). The foot point's coordinates are kept as exact
// products, and the rounding of cos²β + sin²β off 1 is put back, so that the
// terms of 6378 km cancel without rounding: near the surface the height is
// as good as p's own rounding (5e-10 m).
Site geodetic_of(const Vector& earth_fixed) {
  const double a = kSemiMajorAxis;
  const double b = kSemiMajorAxis * (1 - kFlattening);
  const double e2 = kEccentricitySquared;
  const double e2_prime = kEccentricitySquared / (1 - kEccentricitySquared);
  const double p = std::hypot(earth_fixed.x, earth_fixed.y);
  const double z = earth_fixed.z;
  if (p == 0) {
    return {z >= 0 ? 90.0 : -90.0, 0, (std::fabs(z) - b) * 1000};
  }

  double cos_beta = (1 - kFlattening) * p;
  double sin_beta = z;
  double length = std::hypot(cos_beta, sin_beta);
  cos_beta /= length;
  sin_beta /= length;
  double along_z = 0;  // sin φ and cos φ times one positive factor
  double along_p = 0;
  for (int step = 0; step < 3; ++step) {
    along_z = z + e2_prime * b * (sin_beta * sin_beta * sin_beta);
    along_p = p - e2 * a * (cos_beta * cos_beta * cos_beta);
    length = std::hypot(along_p, (1 - kFlattening) * along_z);
    cos_beta = along_p / length;
    sin_beta = (1 - kFlattening) * along_z / length;
  }
  length = std::hypot(along_p, along_z);
  const double cos_phi = along_p / length;
  const double sin_phi = along_z / length;

  const TwoParts c2 = exact_product(cos_beta, cos_beta);
  const TwoParts s2 = exact_product(sin_beta, sin_beta);
  // cos²β + sin²β − 1, the larger square's difference from 1 being exact.
  const double off_one = c2.hi >= s2.hi ? ((c2.hi - 1) + s2.hi) + (c2.lo + s2.lo)
                                        : ((s2.hi - 1) + c2.hi) + (c2.lo + s2.lo);
  const TwoParts foot_p = exact_product(a, cos_beta);
  const TwoParts foot_z = exact_product(b, sin_beta);
  const double to_p = (p - foot_p.hi) - foot_p.lo;
  const double to_z = (z - foot_z.hi) - foot_z.lo;
  // The foot point scaled by 1 − off_one / 2 back onto the ellipse.
  const double height = (to_p * cos_phi + to_z * sin_phi) +
                        0.5 * off_one * (foot_p.hi * cos_phi + foot_z.hi * sin_phi);

  double longitude = std::atan2(earth_fixed.y, earth_fixed.x) / kRadian;
  if (longitude <= -180) {
    longitude = 180;
  }
  // + 0.0: a z or y of -0 gives 0, not -0.
  return {std::atan2(along_z, along_p) / kRadian + 0.0, longitude + 0.0, height * 1000};
}

}  // namespace lookangle::sky
