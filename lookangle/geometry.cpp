#include "lookangle/geometry.h"

#include <cmath>

namespace lookangle {

namespace {

// π to ten significant digits, not the full double: every degree/radian
// conversion uses this value, and the printed figures depend on it.
constexpr double kPi = 3.141592654;
constexpr double kOrbitRadius = 42240.31;    // km, the one-day circular orbit
constexpr double kEarthRadius = 6378.099;    // km, effective, satellite on the observer's meridian
constexpr double kRadiusReduction = 21.468;  // km per unit of (1 - cos d)
// K (km) or H (a unitless component) whose magnitude is at or below this
// counts as zero: the satellite is then on the observer's vertical line, or
// due east or west.
constexpr double kNegligible = 1e-6;

}  // namespace

LookAngles look_angles(const LookInput& look) {
  const double d = (look.satellite_longitude - look.observer_longitude) * kPi /
                   180;  // radians, positive: satellite to the west
  const double sin_d = std::sin(d);
  const double p = look.observer_latitude * kPi / 180;
  const double sin_p = std::sin(p);
  const double cos_d = std::cos(d);
  const double cos_p = std::cos(p);
  const double re = kEarthRadius - (1 - cos_d) * kRadiusReduction;
  const double up = cos_d * cos_p * kOrbitRadius - re;
  const double horizontal = std::sqrt(cos_d * cos_d * sin_p * sin_p + sin_d * sin_d) * kOrbitRadius;

  LookAngles result{};
  if (horizontal > kNegligible) {
    result.pointing = Pointing::angles;
    result.elevation = std::atan2(up, horizontal) * 180 / kPi;
    const double south = cos_d * sin_p;
    // With a negligible south component the satellite is due west, or due
    // east (an exactly zero sin d counts as east).
    double bearing = south > kNegligible || south < -kNegligible
                         ? std::atan2(sin_d, south) * 180 / kPi
                         : (sin_d > 0 ? 90 : -90);
    if (bearing < -90 || bearing > 90) {
      result.from_north = true;
      bearing = 180 + bearing;
      if (bearing >= 180) {
        bearing = bearing - 360;
      }
    }
    result.bearing = bearing;
  } else {
    result.pointing = up > 0 ? Pointing::vertically_up : Pointing::vertically_down;
  }

  const double w = re / (cos_p * kOrbitRadius);
  result.arc_visible = !(w > 1 || w < -1);
  if (result.arc_visible) {
    const double half_width = std::acos(w) * 180 / kPi;
    result.arc_west = half_width + look.observer_longitude;
    result.arc_east = look.observer_longitude - half_width;
  }
  return result;
}

double limit_latitude() { return std::acos(kEarthRadius / kOrbitRadius) * 180 / kPi; }

}  // namespace lookangle
