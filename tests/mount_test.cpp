// The dish as it is mounted: an offset reflector's face, a motorised polar
// mount and a second feed, each held to an evaluation built here apart from
// the code (rotation matrices, a search for the least angle, spherical
// trigonometry) and to worked cases as installation guides give them.
#include "dishpoint/model/mount.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "dishpoint/out/formats.h"
#include "sky/earth.h"

namespace {

namespace sky = lookangle::sky;
using lookangle::dish::Mount;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kAngle = 1e-9;  // degrees

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

Vec turned(const Mat& m, const Vec& v) {
  Vec r{};
  for (int i = 0; i < 3; ++i) {
    r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  }
  return r;
}

// Right-handed turns by `degrees` about the x, y and z axes.
Mat turn_x(double degrees) {
  const double c = std::cos(degrees * kDeg);
  const double s = std::sin(degrees * kDeg);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Mat turn_y(double degrees) {
  const double c = std::cos(degrees * kDeg);
  const double s = std::sin(degrees * kDeg);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Mat turn_z(double degrees) {
  const double c = std::cos(degrees * kDeg);
  const double s = std::sin(degrees * kDeg);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

double length(const Vec& v) { return std::hypot(v[0], v[1], v[2]); }

// The angle between two directions, in degrees, from half the chord between
// their unit vectors: 2 asin(|a − b| / 2), good to the last digit near 0.
double separation(const Vec& a, const Vec& b) {
  const double la = length(a);
  const double lb = length(b);
  const Vec chord{a[0] / la - b[0] / lb, a[1] / la - b[1] / lb, a[2] / la - b[2] / lb};
  return 2 * std::asin(std::min(1.0, length(chord) / 2)) / kDeg;
}

// WGS-84 by its defining constants: the site's Earth-fixed position, km.
Vec site_position(double latitude, double longitude, double height_m) {
  const double a = 6378.137;
  const double f = 1 / 298.257223563;
  const double e2 = f * (2 - f);
  const double phi = latitude * kDeg;
  const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double h = height_m / 1000;
  return {(n + h) * std::cos(phi) * std::cos(longitude * kDeg),
          (n + h) * std::cos(phi) * std::sin(longitude * kDeg), (n * (1 - e2) + h) * std::sin(phi)};
}

// The geostationary radius (μ T² / 4π²)^(1/3) with μ = 398600.4418 km³/s²
// and the sidereal day 86164.0905 s.
double geostationary_radius() {
  return std::cbrt(398600.4418 * 86164.0905 * 86164.0905 / (4 * kPi * kPi));
}

// A uniform number in [low, high) from the generator's raw output, the same
// on every standard library.
double uniform(std::mt19937& random, double low, double high) {
  return low + (high - low) * (static_cast<double>(random()) / 4294967296.0);
}

// The mount built with turns: in the site's mount frame (x outward from the
// Earth's axis along the site's meridian, y east, z the Earth's axis north)
// the dish at the meridian position is x turned about y toward the equator
// by the declination offset, and the motor turns it about z.
struct MountFrame {
  Mat to_mount;        // Earth-fixed to the mount frame: a turn about z by −longitude
  Vec site;            // the site, in the mount frame
  double declination;  // degrees toward the equator, signed: positive tilts toward −z
};

MountFrame mount_frame(double latitude, double longitude, double height_m, Mount mount) {
  MountFrame frame{turn_z(-longitude), {}, 0};
  frame.site = turned(frame.to_mount, site_position(latitude, longitude, height_m));
  if (mount == Mount::modified_polar) {
    // The satellite on the site's meridian is at (R, 0, 0) in this frame.
    frame.declination = std::atan2(frame.site[2], geostationary_radius() - frame.site[0]) / kDeg;
  }
  return frame;
}

Vec dish_at(const MountFrame& frame, double motor_angle) {
  return turned(turn_z(motor_angle), turned(turn_y(frame.declination), Vec{1, 0, 0}));
}

// The least angle between `sight` and the dish over every motor angle, by a
// golden-section search about the best, then its closest neighbourhood.
double least_error(const MountFrame& frame, const Vec& sight, double around) {
  double low = around - 5;
  double high = around + 5;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
    const double a = high - ratio * (high - low);
    const double b = low + ratio * (high - low);
    if (separation(dish_at(frame, a), sight) < separation(dish_at(frame, b), sight)) {
      high = b;
    } else {
      low = a;
    }
  }
  return separation(dish_at(frame, (low + high) / 2), sight);
}

struct RandomLook {
  double latitude, longitude, height_m;
  sky::Vector satellite;  // km, Earth-fixed
};

// A site anywhere short of the poles and a satellite above its horizon's
// side of the arc: on the geostationary orbit, or off it by up to 6° of
// inclination (an inclined orbit's swing).
RandomLook random_look(std::mt19937& random) {
  RandomLook look{};
  look.latitude = uniform(random, -75, 75);
  look.longitude = uniform(random, -180, 180);
  look.height_m = uniform(random, 0, 3000);
  const double satellite = look.longitude + uniform(random, -75, 75);
  const double swing = uniform(random, 0, 1) < 0.5 ? 0 : uniform(random, -6, 6);
  const double r = geostationary_radius() * uniform(random, 0.999, 1.001);
  look.satellite = {r * std::cos(swing * kDeg) * std::cos(satellite * kDeg),
                    r * std::cos(swing * kDeg) * std::sin(satellite * kDeg),
                    r * std::sin(swing * kDeg)};
  return look;
}

TEST(PolarMountMatchesTurnsOfTheDish, OverRandomSitesAndSatellites) {
  std::mt19937 random(20261225);
  for (int i = 0; i < 400; ++i) {
    const RandomLook look = random_look(random);
    for (const Mount mount : {Mount::modified_polar, Mount::true_polar}) {
      const sky::Observer observer({look.latitude, look.longitude, look.height_m});
      const auto motor = lookangle::dish::motor_look(observer, look.satellite, mount);
      const MountFrame frame = mount_frame(look.latitude, look.longitude, look.height_m, mount);
      const Vec satellite =
          turned(frame.to_mount, Vec{look.satellite.x, look.satellite.y, look.satellite.z});
      const Vec sight{satellite[0] - frame.site[0], satellite[1] - frame.site[1],
                      satellite[2] - frame.site[2]};
      const std::string where = "site " + std::to_string(look.latitude) + " " +
                                std::to_string(look.longitude) + ", case " + std::to_string(i);
      // The axis stands at the geodetic latitude above the horizon.
      EXPECT_NEAR(motor.axis_elevation, std::fabs(look.latitude), kAngle) << where;
      EXPECT_NEAR(motor.declination_offset, std::fabs(frame.declination), kAngle) << where;
      // Turned back by the motor angle, the satellite is on the meridian
      // side of the mount, off the dish's plane of turning by nothing.
      const Vec back = turned(turn_z(-motor.angle), sight);
      EXPECT_NEAR(std::atan2(back[1], back[0]) / kDeg, 0, kAngle) << where;
      // The dish turned by the motor angle is as close to the satellite as
      // any turn can bring it, and that is the error.
      const double error = separation(dish_at(frame, motor.angle), sight);
      EXPECT_NEAR(motor.error, error, kAngle) << where;
      EXPECT_NEAR(motor.error, least_error(frame, sight, motor.angle), kAngle) << where;
    }
  }
}

TEST(PolarMountMatchesTurnsOfTheDish, AModifiedMountHitsTheMeridianSatelliteExactly) {
  for (const double latitude : {-60.0, -33.9, 0.0, 12.5, 51.5, 70.0}) {
    const sky::Observer observer({latitude, 10, 100});
    const auto motor = lookangle::dish::motor_look(observer, sky::geostationary_position(10),
                                                   Mount::modified_polar);
    EXPECT_NEAR(motor.angle, 0, kAngle) << latitude;
    EXPECT_NEAR(motor.error, 0, kAngle) << latitude;
    const auto polar =
        lookangle::dish::motor_look(observer, sky::geostationary_position(10), Mount::true_polar);
    EXPECT_NEAR(polar.declination_offset, 0, 0);
    EXPECT_NEAR(polar.error, motor.declination_offset, kAngle) << latitude;
  }
}

// The skew is a turn seen from behind the dish, looking along it: positive
// clockwise, as the look's own definition has it.
TEST(SkewInWords, TheSignGivesTheTurn) {
  EXPECT_EQ(lookangle::dish::skew_words(-20.76),
            "turn the LNB 20.8\u00B0 anticlockwise, seen from behind the dish");
  EXPECT_EQ(lookangle::dish::skew_words(7.14),
            "turn the LNB 7.1\u00B0 clockwise, seen from behind the dish");
  EXPECT_EQ(lookangle::dish::skew_words(0.03),
            "turn the LNB 0.03\u00B0 clockwise, seen from behind the dish");
  EXPECT_EQ(lookangle::dish::skew_words(-0.004), "no turn");
  EXPECT_EQ(lookangle::dish::skew_direction(-0.004), "none");
  EXPECT_EQ(lookangle::dish::skew_direction(-0.005), "anticlockwise");
  EXPECT_EQ(lookangle::dish::skew_direction(89.9), "clockwise");
}

// The direction from the main satellite to the second, seen from behind
// the dish, built with turns: the look (azimuth a, elevation e) in east,
// north, up turned about up by a and about east by −e is straight ahead
// (y), with up still up (z) and right to the right (x).
TEST(SecondFeedMatchesTurnsOfTheView, OverRandomSitesAndSatellites) {
  std::mt19937 random(20261226);
  for (int i = 0; i < 400; ++i) {
    const RandomLook look = random_look(random);
    const RandomLook other = random_look(random);
    const sky::Observer observer({look.latitude, look.longitude, look.height_m});
    const sky::Vector second{other.satellite.x, other.satellite.y, other.satellite.z};
    const double focal = uniform(random, 0.2, 2);
    const auto feed = lookangle::dish::second_feed(observer, look.satellite, second, focal);
    const sky::Look first_look = observer.look_at(look.satellite);
    const sky::Look second_look = observer.look_at(second);
    const auto enu = [](const sky::Look& l) {
      return Vec{std::cos(l.elevation * kDeg) * std::sin(l.azimuth * kDeg),
                 std::cos(l.elevation * kDeg) * std::cos(l.azimuth * kDeg),
                 std::sin(l.elevation * kDeg)};
    };
    const std::string where = "case " + std::to_string(i);
    EXPECT_NEAR(feed.separation, separation(enu(first_look), enu(second_look)), kAngle) << where;
    const Mat view_z = turn_z(first_look.azimuth);
    const Mat view_x = turn_x(-first_look.elevation);
    const Vec ahead = turned(view_x, turned(view_z, enu(first_look)));
    EXPECT_NEAR(ahead[1], 1, 1e-15) << where;
    const Vec seen = turned(view_x, turned(view_z, enu(second_look)));
    ASSERT_TRUE(feed.clock.has_value()) << where;
    const double clock = sky::full_turn(std::atan2(seen[0], seen[2]) / kDeg);
    double difference = std::fabs(*feed.clock - clock);
    difference = std::min(difference, 360 - difference);
    // The clock angle is as good as the directions across the line of
    // sight, which shrink with the separation.
    EXPECT_NEAR(difference, 0, kAngle / std::min(1.0, std::sin(feed.separation * kDeg))) << where;
    if (feed.separation < 90) {
      ASSERT_TRUE(feed.lnb_m.has_value()) << where;
      EXPECT_NEAR(*feed.lnb_m, focal * std::tan(feed.separation * kDeg), 1e-12) << where;
      EXPECT_NEAR(sky::full_turn(*feed.lnb_clock - clock + 0.5), 180.5, kAngle) << where;
    } else {
      EXPECT_FALSE(feed.lnb_m.has_value()) << where;
    }
  }
}

TEST(SecondFeedMatchesTurnsOfTheView, ClockHoursRoundToTheNearest) {
  EXPECT_EQ(lookangle::dish::clock_hour(0), 12);
  EXPECT_EQ(lookangle::dish::clock_hour(14.9), 12);
  EXPECT_EQ(lookangle::dish::clock_hour(15.1), 1);
  EXPECT_EQ(lookangle::dish::clock_hour(90), 3);
  EXPECT_EQ(lookangle::dish::clock_hour(255.77), 9);
  EXPECT_EQ(lookangle::dish::clock_hour(359.9), 12);
}

// Worked cases as installation guides give them, rounded as they round.
// The face: "an offset dish whose offset equals the elevation has its face
// vertical", and the face points at the elevation less the offset. The
// skew: north of the equator, a satellite to the east of the site turns
// the LNB anticlockwise seen from behind the dish (clockwise seen from the
// front), one to the west clockwise; south of the equator the other way.
// The motor: the spherical-Earth formulas that motor guides print, motor
// angle atan(sin Δλ / (cos Δλ − (R/r) cos φ)) and declination offset
// atan((R/r) sin φ / (1 − (R/r) cos φ)) with R = 6378 km and r = 42164 km,
// to the tenth that a motor's scale shows.
struct WorkedCase {
  const char* name;
  double latitude, longitude;  // the site, degrees
  double satellite;            // degrees east
  double offset;               // the reflector's offset, degrees
  double face_tilt;            // degrees, positive leaning back
  double face_within;          // degrees
  const char* skew_direction;
  double motor_angle;  // degrees, east positive
  double declination;  // degrees
};

const WorkedCase kWorkedCases[] = {
    // London, Astra 2 at 28.2°E on a Sky minidish-like 22° offset, elevation about 25.4°.
    {"London, 28.2E", 51.5, -0.12, 28.2, 22, 3.4, 0.05, "anticlockwise", 31.1, 7.4},
    // New York, a satellite at 101°W: to the west, clockwise.
    {"New York, 101W", 40.7, -74.0, -101, 17, 18.4, 0.05, "clockwise", -30.3, 6.4},
    // Sydney, 156°E: east of the site south of the equator, clockwise.
    {"Sydney, 156E", -33.9, 151.2, 156, 26.5, 23.8, 0.05, "clockwise", 5.5, 5.5},
    // An offset equal to the elevation: the face stands vertical.
    {"a vertical face", 51.5, -0.12, 28.2, 25.4, 0, 0.05, "anticlockwise", 31.1, 7.4},
};

TEST(MountedDishWorkedCases, AsInstallationGuidesGiveThem) {
  for (const WorkedCase& c : kWorkedCases) {
    const sky::Observer observer({c.latitude, c.longitude, 0});
    const sky::Look look = observer.look_at(c.satellite);
    EXPECT_NEAR(lookangle::dish::face_tilt(look.elevation, c.offset), c.face_tilt, c.face_within)
        << c.name;
    EXPECT_EQ(lookangle::dish::skew_direction(look.skew), c.skew_direction) << c.name;
    const auto motor = lookangle::dish::motor_look(
        observer, sky::geostationary_position(c.satellite), Mount::modified_polar);
    // A tenth as printed, and the sphere's few hundredths from WGS-84.
    EXPECT_NEAR(motor.angle, c.motor_angle, 0.1) << c.name;
    EXPECT_NEAR(motor.declination_offset, c.declination, 0.1) << c.name;
    // The printed formulas themselves, on their sphere: within a tenth here.
    const double ratio = 6378.0 / 42164.0;
    const double phi = std::fabs(c.latitude) * kDeg;
    const double d_lambda = (c.satellite - c.longitude) * kDeg;
    EXPECT_NEAR(motor.angle,
                std::atan(std::sin(d_lambda) / (std::cos(d_lambda) - ratio * std::cos(phi))) / kDeg,
                0.1)
        << c.name;
    EXPECT_NEAR(motor.declination_offset,
                std::atan(ratio * std::sin(phi) / (1 - ratio * std::cos(phi))) / kDeg, 0.1)
        << c.name;
  }
}

}  // namespace
