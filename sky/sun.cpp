#include "sky/sun.h"

#include <cmath>
#include <numbers>

#include "common/angle_unit.h"
#include "sky/sidereal.h"

namespace lookangle::sky {

namespace {

constexpr double kDaysPerCentury = 36525;

// The ecliptic part of the theory: λ, ε, R and the nutation in longitude.
struct Ecliptic {
  double longitude;              // apparent λ, degrees
  double obliquity;              // true ε, degrees
  double distance_au;            // R
  double nutation_in_longitude;  // Δψ, degrees (its leading term)
};

Ecliptic ecliptic(double days_tt) {
  const double t = days_tt / kDaysPerCentury;  // Julian centuries from J2000.0
  // Meeus (25.2) to (25.4): the mean longitude L0 and mean anomaly M (degrees)
  // and the eccentricity e of the Earth's orbit.
  const double mean_longitude = full_turn(280.46646 + 36000.76983 * t + 0.0003032 * t * t);
  const double mean_anomaly = full_turn(357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kRadian;
  const double e = 0.016708634 - 0.000042037 * t - 0.0000001267 * t * t;
  // The equation of the centre C (degrees).
  const double centre = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(mean_anomaly) +
                        (0.019993 - 0.000101 * t) * std::sin(2 * mean_anomaly) +
                        0.000289 * std::sin(3 * mean_anomaly);
  // The periodic terms of Venus (a, b), Jupiter (c), the Moon (d) and the
  // long-period inequality (e), and h of the radius vector, from Meeus's
  // "Astronomical Formulae for Calculators" (4th ed., 1988), whose arguments
  // count Julian centuries from 1900.0, one before J2000.0. Without them the
  // theory strays up to 0.0103° from ERFA's; with them 0.005°.
  const double t1900 = t + 1;
  const double a = full_turn(153.23 + 22518.7541 * t1900) * kRadian;
  const double b = full_turn(216.57 + 45037.5082 * t1900) * kRadian;
  const double c = full_turn(312.69 + 32964.3577 * t1900) * kRadian;
  const double d = full_turn(350.74 + 445267.1142 * t1900 - 0.00144 * t1900 * t1900) * kRadian;
  const double inequality = full_turn(231.19 + 20.20 * t1900) * kRadian;
  const double h = full_turn(353.40 + 65928.7155 * t1900) * kRadian;
  const double perturbations = 0.00134 * std::cos(a) + 0.00154 * std::cos(b) +
                               0.00200 * std::cos(c) + 0.00179 * std::sin(d) +
                               0.00178 * std::sin(inequality);  // degrees
  const double distance_perturbations = 0.00000543 * std::sin(a) + 0.00001575 * std::sin(b) +
                                        0.00001627 * std::sin(c) + 0.00003076 * std::cos(d) +
                                        0.00000927 * std::sin(h);  // AU

  const double true_longitude = mean_longitude + centre + perturbations;
  const double true_anomaly = mean_anomaly + centre * kRadian;
  // (25.5): the radius vector in AU.
  const double distance =
      1.000001018 * (1 - e * e) / (1 + e * std::cos(true_anomaly)) + distance_perturbations;
  // The Moon's ascending node Ω drives the leading nutation terms: Δψ of
  // −17.20" sin Ω and Δε of 9.20" cos Ω. Aberration takes 20.49" (0.00569°)
  // off the longitude.
  const double node = full_turn(125.04 - 1934.136 * t) * kRadian;
  const double nutation = -0.00478 * std::sin(node);
  // (22.2): the mean obliquity, 23°26'21.448" − 46.8150" T − 0.00059" T² + 0.001813" T³.
  const double mean_obliquity =
      23.0 + 26.0 / 60 + (21.448 - (46.8150 + (0.00059 - 0.001813 * t) * t) * t) / 3600;
  return {full_turn(true_longitude - 0.00569 + nutation), mean_obliquity + 0.00256 * std::cos(node),
          distance, nutation};
}

}  // namespace

SunPlace sun_place(double days_tt) {
  const Ecliptic sun = ecliptic(days_tt);
  const double lambda = sun.longitude * kRadian;
  const double epsilon = sun.obliquity * kRadian;
  // (25.6) and (25.7), the ecliptic latitude taken as zero.
  const double alpha = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
  const double delta = std::asin(std::sin(epsilon) * std::sin(lambda));
  return {sun.longitude,   sun.obliquity,   full_turn(alpha / kRadian),
          delta / kRadian, sun.distance_au, sun.nutation_in_longitude * std::cos(epsilon)};
}

SunOfDate sun_of_date(double days_tt) {
  const Ecliptic sun = ecliptic(days_tt);
  const double lambda = sun.longitude * kRadian;
  const double epsilon = sun.obliquity * kRadian;
  const double r = sun.distance_au * kAstronomicalUnit;
  // The place of date as a vector on the true equator, x toward the true
  // equinox: (cos λ, cos ε sin λ, sin ε sin λ) for a body on the ecliptic.
  // The equation of the equinoxes, up to 0.0048° (half the budget), for the
  // turn by apparent sidereal time, since right ascension counts from the
  // true equinox.
  return {{r * std::cos(lambda), r * std::cos(epsilon) * std::sin(lambda),
           r * std::sin(epsilon) * std::sin(lambda)},
          sun.nutation_in_longitude * std::cos(epsilon) * kRadian};
}

double sun_days_tt(Instant t) {
  return days_since_j2000(t) + kTerrestrialMinusUtc / kSecondsPerDay;
}

Vector earth_fixed_sun(const SunOfDate& sun, Instant t) {
  const double theta = gmst_1982(t) + sun.equation_of_equinoxes;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const Vector& p = sun.position;
  return {c * p.x + s * p.y, c * p.y - s * p.x, p.z};
}

Vector sun_position(Instant t) { return earth_fixed_sun(sun_of_date(sun_days_tt(t)), t); }

Look sun_look(const Observer& site, Instant t) { return site.look_at(sun_position(t)); }

}  // namespace lookangle::sky
