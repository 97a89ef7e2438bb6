#pragma once

namespace lookangle {

// The three angles of one look, in degrees: longitudes west positive,
// latitude north positive. No range is assumed.
struct LookInput {
  double satellite_longitude;
  double observer_longitude;
  double observer_latitude;
};

enum class Pointing { angles, vertically_up, vertically_down };

// Where the observer sees the satellite, and which stretch of the arc is up.
struct LookAngles {
  // With Pointing::angles the satellite is off the observer's vertical line and
  // `elevation` and `bearing` hold; otherwise it stands straight up or down.
  Pointing pointing;
  double elevation;  // degrees above the horizon, negative below it
  // Degrees clockwise from true south (west positive, -90..90 both ends
  // included) or, with `from_north`, from true north (east positive, open -90..90).
  double bearing;
  bool from_north;
  // The visible stretch of the geostationary arc: its western and eastern
  // ends, observer's longitude ± the half-width, not folded into -180..180.
  bool arc_visible;
  double arc_west;
  double arc_east;
};

// The look angles of the spherical model: the satellite on the equator at
// 42240.31 km from the centre, the observer on a sphere of 6378.099 km less
// 21.468 km × (1 − cos of the longitude difference), π taken as 3.141592654.
LookAngles look_angles(const LookInput& look);

// The latitude beyond which no part of the arc clears the horizon, in degrees:
// acos(6378.099 / 42240.31), 81.31537523626001.
double limit_latitude();

}  // namespace lookangle
