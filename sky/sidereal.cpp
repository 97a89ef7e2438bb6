#include "sky/sidereal.h"

#include <cmath>
#include <numbers>

#include "common/angle_unit.h"
#include "common/exact_arithmetic.h"

namespace lookangle::sky {

double gmst_1982(Instant t) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // Julian centuries of UT1 from J2000.0.
  const double tu = days_since_j2000(t) / 36525;
  // Seconds of sidereal time: 24110.54841 s at 0h UT1 plus the noon offset
  // of J2000.0 (43200 s), and the whole turns of 36525 days a century.
  const double seconds = -6.2e-6 * tu * tu * tu + 0.093104 * tu * tu +
                         (876600.0 * 3600 + 8640184.812866) * tu + 67310.54841;
  // 240 seconds of time to a degree.
  double angle = exact_remainder(seconds * kRadian / 240, kTwoPi);
  if (angle < 0) {
    angle += kTwoPi;
  }
  return angle < kTwoPi ? angle : 0;
}

Vector teme_to_earth_fixed(const Vector& teme, Instant t) {
  const double theta = gmst_1982(t);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return {c * teme.x + s * teme.y, -s * teme.x + c * teme.y, teme.z};
}

}  // namespace lookangle::sky
