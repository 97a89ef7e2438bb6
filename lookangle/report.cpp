#include "report.h"

#include <cmath>

#include "fixed.h"

namespace geosync {

namespace {

// π to ten significant digits, not the full double: every degree/radian
// conversion of the report uses this value, and the printed figures depend on it.
constexpr double kPi = 3.141592654;
constexpr double kOrbitRadius = 42240.31;    // km, the one-day circular orbit
constexpr double kEarthRadius = 6378.099;    // km, effective, satellite on the observer's meridian
constexpr double kRadiusReduction = 21.468;  // km per unit of (1 - cos d)
constexpr double kZero = 1e-6;               // |K| or |H| at or below this counts as zero

constexpr char kDegree = '\xF8';  // ° in code page 437

std::string angle_line(const char* head, double value) {
  std::string line = head;
  line += format_fixed(value, 6, 2);
  line += kDegree;
  line += '\n';
  return line;
}

}  // namespace

void print_longitude(std::string& out, double x) {
  if (std::isfinite(x)) {
    // The remainder by 360 is exact, and so is each turn subtracted below 2^53:
    // the result is what folding one turn at a time gives wherever that ends,
    // and the exact fold for larger magnitudes, where it would never end.
    x = std::fmod(x, 360.0);
    while (x > 180) {
      x = x - 360;
    }
    while (x < -180) {
      x = 360 + x;
    }
  }
  char letter = ' ';
  if (x < 0) {
    letter = 'E';
    x = -x;
  } else if (x > 0) {
    letter = 'W';
  }
  out += format_fixed(x, 5, 1);
  out += kDegree;
  out += letter;
}

std::string look_angle_report(double satellite, double longitude, double latitude) {
  const double d = (satellite - longitude) * kPi / 180;  // radians, positive: satellite to the west
  const double sin_d = std::sin(d);
  const double p = latitude * kPi / 180;
  const double sin_p = std::sin(p);
  const double cos_d = std::cos(d);
  const double cos_p = std::cos(p);
  const double re = kEarthRadius - (1 - cos_d) * kRadiusReduction;
  const double up = cos_d * cos_p * kOrbitRadius - re;
  const double horizontal = std::sqrt(cos_d * cos_d * sin_p * sin_p + sin_d * sin_d) * kOrbitRadius;

  std::string out;
  if (horizontal > kZero) {
    out += angle_line("Elevation = ", std::atan2(up, horizontal) * 180 / kPi);
    const double south = cos_d * sin_p;
    double bearing = 0;
    if (south > kZero || south < -kZero) {
      bearing = std::atan2(sin_d, south) * 180 / kPi;
    } else {
      bearing = sin_d > 0 ? 90 : -90;
    }
    const char* from = "south";
    if (bearing < -90 || bearing > 90) {
      bearing = 180 + bearing;
      from = "north";
      if (bearing >= 180) {
        bearing = bearing - 360;
      }
    }
    out += "Bearing (from ";
    out += from;
    out += angle_line(") = ", bearing);
  } else {
    out += up > 0 ? "Vertically up\n" : "Vertically down\n";
  }

  const double w = re / (cos_p * kOrbitRadius);
  if (w > 1 || w < -1) {
    out += "No geosync satellites visible from there\n";
    out += angle_line("Limit latitude is appx \xF1",
                      std::acos(kEarthRadius / kOrbitRadius) * 180 / kPi);
  } else {
    const double half_width = std::acos(w) * 180 / kPi;
    out += "Satellites ";
    print_longitude(out, half_width + longitude);
    out += " thru ";
    print_longitude(out, longitude - half_width);
    out += " are visible\n";
  }
  return out;
}

}  // namespace geosync
