#pragma once

#include <optional>

#include "sky/earth.h"

// The dish as it is mounted: an offset reflector's face, a motorised polar
// mount, and a second feed beside the main one. Pure geometry on WGS-84;
// angles in degrees, lengths in metres unless named otherwise.
namespace lookangle::dish {

// The tilt of an offset reflector's face from vertical: its beam leaves
// `offset` above the axis of its face, so the face points at `elevation`
// less the offset. Positive: the face leans back; negative: it leans forward.
double face_tilt(double elevation, double offset);

// How a polar mount is set at the site. Both turn about an axis parallel to
// the Earth's: a true polar mount points across the axis (at the celestial
// equator, as an equatorial telescope mount does), a modified one is tilted
// further toward the equator by the declination offset that puts the
// satellite on the site's meridian exactly in the beam.
enum class Mount { modified_polar, true_polar };

// The settings of the mount at the site and its look at one satellite.
struct MotorLook {
  Mount mount;
  // The axis's elevation above the horizon toward the nearer pole (north on
  // the equator): the geodetic latitude's magnitude.
  double axis_elevation;
  // The dish turned from the plane across the axis toward the equator; 0 for
  // a true polar mount.
  double declination_offset;
  // The motor's turn about the axis from the meridian position to the
  // satellite: positive east, negative west, in (-180, 180].
  double angle;
  // The angle between the satellite and the nearest direction the mount can
  // point in: the least over every motor angle, which `angle` gives.
  double error;
};

// The mount's look from `observer` at `satellite` (km, Earth-fixed).
MotorLook motor_look(const sky::Observer& observer, const sky::Vector& satellite, Mount mount);

// A second satellite seen from the site beside the main one.
struct SecondFeed {
  double separation;  // the angle between the two directions from the site
  // The direction of the second from the first on the sky, seen from behind
  // the dish looking along it: degrees clockwise from up (12 o'clock), in
  // [0, 360); none when the main look is vertical or the two coincide.
  std::optional<double> clock;
  // With a focal length, to first order: the second LNB f · tan(separation)
  // from the main one, on the side opposite the satellite (clock + 180);
  // none from 90° apart.
  std::optional<double> lnb_m;
  std::optional<double> lnb_clock;
};

// The second satellite `other` beside `main` (both km, Earth-fixed) from
// `observer`, with the reflector's focal length when there is one.
SecondFeed second_feed(const sky::Observer& observer, const sky::Vector& main,
                       const sky::Vector& other, std::optional<double> focal_m);

// The nearest hour of a clock angle (degrees clockwise from 12): 1 to 12.
int clock_hour(double clock);

}  // namespace lookangle::dish
