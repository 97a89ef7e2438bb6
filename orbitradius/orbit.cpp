/*
 * Computes the radius of a one-day orbit from constants defined in another source file and formats
 * it as a line.
 */
#include "orbitradius/orbit.h"

#include <cmath>

#include "common/fixed.h"

namespace lookangle {

double orbit_radius_km() {
  double work = DAY_SECONDS;                   // T, s
  work = GM_TIMES_DAY * work;                  // μ·T², m³
  const double cube = work / FOUR_PI_SQUARED;  // radius³, m³
  // The cube is about 7.537e22; the exponent's shortfall from 1/3 makes the result some 0.74 km
  // smaller than a true cube root.
  const double metres = std::pow(cube, CUBE_ROOT_EXPONENT);
  return metres / METRES_PER_KM;
}

std::string orbit_radius_line() { return format_fixed(orbit_radius_km(), 0, 6) + " Km\n"; }

}  // namespace lookangle
