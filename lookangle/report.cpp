#include "lookangle/report.h"

#include <cmath>

#include "common/fixed.h"

namespace lookangle {

namespace {

constexpr char kDegree = '\xF8';  // ° in code page 437

void append_angle_line(std::string& out, const char* head, double value) {
  out += head;
  out += format_fixed(value, 6, 2);
  out += kDegree;
  out += '\n';
}

}  // namespace

void print_longitude(std::string& out, double x) {
  if (std::isfinite(x)) {
    // The remainder is exact and lies in (-360, 360), so one turn at most is
    // left to add or subtract, also exactly: the result is what folding one
    // turn at a time gives, and the exact fold where that would never end.
    x = std::fmod(x, 360.0);
    if (x > 180) {
      x = x - 360;
    } else if (x < -180) {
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

std::string format_report(const LookAngles& angles) {
  std::string out;
  switch (angles.pointing) {
    case Pointing::angles:
      append_angle_line(out, "Elevation = ", angles.elevation);
      append_angle_line(out,
                        angles.from_north ? "Bearing (from north) = " : "Bearing (from south) = ",
                        angles.bearing);
      break;
    case Pointing::vertically_up:
      out += "Vertically up\n";
      break;
    case Pointing::vertically_down:
      out += "Vertically down\n";
      break;
  }
  if (angles.arc_visible) {
    out += "Satellites ";
    print_longitude(out, angles.arc_west);
    out += " thru ";
    print_longitude(out, angles.arc_east);
    out += " are visible\n";
  } else {
    out += "No geosync satellites visible from there\n";
    append_angle_line(out, "Limit latitude is appx \xF1", limit_latitude());
  }
  return out;
}

std::string look_angle_report(const LookInput& look) { return format_report(look_angles(look)); }

}  // namespace lookangle
