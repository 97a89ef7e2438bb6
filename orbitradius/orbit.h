#pragma once

#include <string>

namespace lookangle {

// Kepler's third law for a circular orbit, radius³ = μ·T² / (4π²), with the
// Earth's gravitational parameter μ = 3.985992e14 m³/s² and T one day. Each
// constant is the double of the bit pattern noted beside it; the printed
// radius depends on every one of them.
extern const double DAY_SECONDS;   // 86400.0, 0x40F5180000000000: T in s, a mean solar day
extern const double GM_TIMES_DAY;  // 3.443897088e19, 0x43FDDEFCD8CC46C0: μ × 86400 exactly, m³/s
extern const double FOUR_PI_SQUARED;  // 39.478417604357496, 0x4043BD3CC9BE45E7: 9 ulp above 4π²
extern const double CUBE_ROOT_EXPONENT;  // 0.333333, 0x3FD55553EF6B5D46: six threes, not 1/3
extern const double METRES_PER_KM;       // 1000.0, 0x408F400000000000

// The radius of the one-day circular orbit in km: 42240.31010821187.
double orbit_radius_km();

// The line orbitradius prints: the radius as "%f", then " Km\n".
std::string orbit_radius_line();

}  // namespace lookangle
