#pragma once

#include "sky/earth.h"
#include "sky/time.h"

// The Sun from the low-accuracy solar theory of Meeus, "Astronomical
// Algorithms" (2nd ed., 1998), chapter 25: the geometric longitude from the
// mean longitude and the equation of the centre, with the periodic terms of
// Venus, Jupiter and the Moon from his "Astronomical Formulae for
// Calculators" (4th ed., 1988), then aberration and the leading term of
// nutation for the apparent place. Within 0.005° of ERFA's Sun over 2000 to
// 2100, seen from anywhere on the Earth.
namespace lookangle::sky {

inline constexpr double kAstronomicalUnit = 149597870.7;  // km (IAU 2012)

// TT − UTC (s) that sun_position takes: TAI − UTC of 37 s (since 2017) plus
// TT − TAI of 32.184 s. Over 2000 to 2100 the true figure strays from it by
// some tens of seconds at most, in which the Sun moves under 0.001°.
inline constexpr double kTerrestrialMinusUtc = 69.184;

// The Sun's apparent geocentric place, referred to the true equator and
// equinox of date. Angles in degrees.
struct SunPlace {
  double longitude;        // apparent ecliptic longitude λ, [0, 360)
  double obliquity;        // true obliquity of the ecliptic ε
  double right_ascension;  // α, [0, 360)
  double declination;      // δ, [-90, 90]
  double distance_au;      // R, the Earth's centre to the Sun's
  // Greenwich apparent less mean sidereal time (the nutation in longitude
  // times cos ε), to turn the place of date by sidereal time.
  double equation_of_equinoxes;
};

// The place at `days_tt` days from J2000.0 (JD 2451545.0) in Terrestrial
// Time, the theory's own time scale.
SunPlace sun_place(double days_tt);

// The Sun's centre on the true equator and equinox of date, and what turns
// it into the Earth-fixed frame besides the mean sidereal time.
struct SunOfDate {
  Vector position;  // km: x toward the true equinox, z toward the true pole
  // Greenwich apparent less mean sidereal time, radians.
  double equation_of_equinoxes;
};

// The place of date at `days_tt` days from J2000.0 in Terrestrial Time.
SunOfDate sun_of_date(double days_tt);

// The days from J2000.0 in Terrestrial Time of UTC instant `t`, as
// sun_position takes them.
double sun_days_tt(Instant t);

// `sun`, the place of date at `t`, turned into the Earth-fixed frame by
// Greenwich apparent sidereal time at UTC instant `t`.
Vector earth_fixed_sun(const SunOfDate& sun, Instant t);

// The Sun's centre at UTC instant `t`, km, Earth-fixed (polar motion, under
// 0.5", ignored): earth_fixed_sun(sun_of_date(sun_days_tt(t)), t).
Vector sun_position(Instant t);

// The Sun's centre as seen from `site` at `t`, parallax included, no
// refraction. Only the elevation, azimuth and range mean anything for the
// Sun.
Look sun_look(const Observer& site, Instant t);

}  // namespace lookangle::sky
