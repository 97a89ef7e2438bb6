#pragma once

#include <string>

namespace geosync {

// Appends the label of longitude `x` (degrees, west positive): the magnitude
// as "%5.1f", the degree sign and the letter W, E or, for exactly 0, a blank.
// The longitude is first folded into -180..180 (both ends kept as they are,
// so 540 is "180.0°W"), exactly as subtracting whole turns would, for any
// magnitude. An infinity has no fold and prints as "  inf" with its letter,
// NaN as "  nan" with a blank.
void print_longitude(std::string& out, double x);

// The look-angle report for a satellite at longitude `satellite` and an
// observer at `longitude`, `latitude` (degrees; west and north positive):
// elevation and bearing, or "Vertically up"/"Vertically down", then the
// visible stretch of the geostationary arc or the note that none of it is
// visible. Text in code page 437, lines ending in "\n".
std::string look_angle_report(double satellite, double longitude, double latitude);

}  // namespace geosync
