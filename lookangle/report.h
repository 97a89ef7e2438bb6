#pragma once

#include <string>

#include "lookangle/geometry.h"

namespace lookangle {

// Appends the label of longitude `x` (degrees, west positive): the magnitude
// as "%5.1f", the degree sign and the letter W, E or, for exactly 0, a blank.
// The longitude is first folded into -180..180 (both ends kept as they are,
// so 540 is "180.0°W"), exactly as subtracting whole turns would, for any
// magnitude. An infinity has no fold and prints as "  inf" with its letter,
// NaN as "  nan" with a blank.
void print_longitude(std::string& out, double x);

// The report of `angles`: elevation and bearing, or "Vertically up" or
// "Vertically down", then the visible stretch of the geostationary arc or the
// note that none of it is visible with the limit latitude. Text in code page
// 437, lines ending in "\n".
std::string format_report(const LookAngles& angles);

// The report of one look: format_report(look_angles(look)).
std::string look_angle_report(const LookInput& look);

}  // namespace lookangle
