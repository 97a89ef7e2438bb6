#include "dishpoint/model/mount.h"

#include <cmath>
#include <numbers>

#include "common/angle_unit.h"

namespace lookangle::dish {

namespace {

// The Earth's axis, toward the north pole.
constexpr sky::Vector kAxis{0, 0, 1};

sky::Vector unit(const sky::Vector& v) { return (1 / sky::norm(v)) * v; }

}  // namespace

double face_tilt(double elevation, double offset) { return elevation - offset; }

MotorLook motor_look(const sky::Observer& observer, const sky::Vector& satellite, Mount mount) {
  const sky::Site& site = observer.site();
  const sky::Vector& east = observer.east();
  // Horizontal, outward from the axis in the site's meridian plane.
  const sky::Vector outward = cross(east, kAxis);
  MotorLook look{};
  look.mount = mount;
  look.axis_elevation = std::fabs(std::asin(dot(observer.up(), kAxis)) / kRadian);
  // The mount turns about an axis parallel to the Earth's: every direction
  // it reaches makes the same angle with that axis, the cone's half-angle.
  // At the meridian position the dish points outward, tilted toward the
  // equator by the declination offset: at the satellite on the site's
  // meridian for a modified polar mount.
  double cone = 90;
  if (mount == Mount::modified_polar) {
    cone = sky::angle_between(sky::geostationary_position(site.longitude) - observer.position(),
                              kAxis);
  }
  look.declination_offset = std::fabs(cone - 90);
  const sky::Vector sight = satellite - observer.position();
  look.angle = std::atan2(dot(sight, east), dot(sight, outward)) / kRadian;
  look.error = std::fabs(sky::angle_between(sight, kAxis) - cone);
  return look;
}

SecondFeed second_feed(const sky::Observer& observer, const sky::Vector& main,
                       const sky::Vector& other, std::optional<double> focal_m) {
  const sky::Vector first = unit(main - observer.position());
  const sky::Vector second = unit(other - observer.position());
  SecondFeed feed{};
  feed.separation = sky::angle_between(first, second);
  // The second's direction across the first, and the frame seen from behind
  // the dish: up is the local vertical across the line of sight, right is
  // the first × up.
  const sky::Vector across = second - dot(second, first) * first;
  const sky::Vector up = observer.up() - dot(observer.up(), first) * first;
  const bool vertical = sky::norm(up) <= 1e-12;
  if (!vertical && sky::norm(across) > 1e-15) {
    const sky::Vector right = cross(first, up);
    feed.clock = sky::full_turn(std::atan2(dot(across, right), dot(across, up)) / kRadian);
  }
  if (focal_m && feed.separation < 90) {
    feed.lnb_m = *focal_m * std::tan(feed.separation * kRadian);
    if (feed.clock) {
      feed.lnb_clock = sky::full_turn(*feed.clock + 180);
    }
  }
  return feed;
}

int clock_hour(double clock) {
  const int hour = static_cast<int>(std::lround(clock / 30)) % 12;
  return hour == 0 ? 12 : hour;
}

}  // namespace lookangle::dish
