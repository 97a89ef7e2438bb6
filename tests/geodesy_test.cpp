// dishpoint's geometry (sky/earth.h) against GeographicLib's WGS-84 on random
// looks, sites pole to pole from 500 m below the ellipsoid to 100 km above
// it, satellites all round: the observer's Earth-fixed position and local
// frame, the elevation, azimuth, range and skew of the look, and the ends of
// the visible arc. GeographicLib works in metres; sky in kilometres.
#include <gtest/gtest.h>

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "sky/earth.h"

namespace {

using lookangle::sky::Observer;
using lookangle::sky::Site;
using lookangle::sky::Vector;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kAngle = 1e-9;   // degrees
constexpr double kLength = 1e-9;  // km
constexpr double kUnit = 1e-12;   // components of a unit vector

// The geostationary radius in km from Kepler's third law, (μ T² / 4π²)^(1/3),
// with μ = 398600.4418 km³/s² and the sidereal day T = 86164.0905 s.
double radius() {
  constexpr double mu = 398600.4418;
  constexpr double day = 86164.0905;
  return std::cbrt(mu * day * day / (4 * kPi * kPi));
}

// The satellite over `longitude` (degrees east) as GeographicLib places a
// point: on the equator, at its height above the ellipsoid, in metres.
constexpr double kSatelliteLatitude = 0;
double satellite_height_m() { return (radius() - 6378.137) * 1000; }

struct Reference {
  double elevation;  // degrees
  double azimuth;    // degrees from true north, clockwise, [0, 360)
  double range_km;
  double skew;  // degrees, (-90, 90]
};

double degrees(double radians) { return radians / kDegree; }

// The look at the satellite over `satellite` from `site`, by GeographicLib:
// the line of sight in the site's east, north and up from LocalCartesian,
// and the skew by its definition from Geocentric's position and normal.
Reference reference_look(const Site& site, double satellite) {
  const GeographicLib::LocalCartesian local(site.latitude, site.longitude, site.height_m);
  double east = 0;
  double north = 0;
  double up = 0;
  local.Forward(kSatelliteLatitude, satellite, satellite_height_m(), east, north, up);
  Reference reference{};
  reference.elevation = degrees(std::atan2(up, std::hypot(east, north)));
  reference.azimuth = degrees(std::atan2(east, north));
  if (reference.azimuth < 0) {
    reference.azimuth += 360;
  }
  reference.range_km = std::sqrt(east * east + north * north + up * up) / 1000;

  // The skew: the Earth's axis z and the site's normal u, each projected
  // onto the plane across the unit line of sight l; the angle from p_u to
  // p_z, positive clockwise seen along l, as an axis in (-90, 90].
  const auto& earth = GeographicLib::Geocentric::WGS84();
  std::vector<double> rotation(9);
  std::array<double, 3> p{};
  earth.Forward(site.latitude, site.longitude, site.height_m, p[0], p[1], p[2], rotation);
  std::array<double, 3> s{};
  earth.Forward(kSatelliteLatitude, satellite, satellite_height_m(), s[0], s[1], s[2]);
  std::array<double, 3> l{s[0] - p[0], s[1] - p[1], s[2] - p[2]};
  const double length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  for (double& c : l) {
    c /= length;
  }
  const std::array<double, 3> u{rotation[2], rotation[5], rotation[8]};  // up: the third column
  const double u_l = u[0] * l[0] + u[1] * l[1] + u[2] * l[2];
  const double z_l = l[2];
  const std::array<double, 3> pu{u[0] - u_l * l[0], u[1] - u_l * l[1], u[2] - u_l * l[2]};
  const std::array<double, 3> pz{-z_l * l[0], -z_l * l[1], 1 - z_l * l[2]};
  const std::array<double, 3> cross{pu[1] * pz[2] - pu[2] * pz[1], pu[2] * pz[0] - pu[0] * pz[2],
                                    pu[0] * pz[1] - pu[1] * pz[0]};
  double skew = degrees(std::atan2(l[0] * cross[0] + l[1] * cross[1] + l[2] * cross[2],
                                   pu[0] * pz[0] + pu[1] * pz[1] + pu[2] * pz[2]));
  if (skew > 90) {
    skew -= 180;
  } else if (skew <= -90) {
    skew += 180;
  }
  reference.skew = skew;
  return reference;
}

double elevation_by_reference(const Site& site, double satellite) {
  return reference_look(site, satellite).elevation;
}

// Random numbers drawn the same way by every C++ library.
class Draw {
 public:
  double uniform(double low, double high) {
    const auto bits = static_cast<double>(random_() >> 11);  // 53 bits
    return low + (high - low) * (bits / 9007199254740992.0);
  }

 private:
  std::mt19937_64 random_{20261224};
};

// The random sites, with the poles and the equator among them.
std::vector<Site> sites() {
  Draw draw;
  std::vector<Site> list{{90, 0, 0}, {-90, 123.4, 100000}, {0, -60, -500}, {89.999, 10, 20}};
  while (list.size() < 400) {
    list.push_back({draw.uniform(-90, 90), draw.uniform(-180, 180), draw.uniform(-500, 100000)});
  }
  return list;
}

// The difference of two angles about a circle of `turn` degrees, into (-turn/2, turn/2].
double angle_difference(double a, double b, double turn) { return std::remainder(a - b, turn); }

TEST(Geodesy, ThePositionAndLocalFrameAreGeographicLibs) {
  const auto& earth = GeographicLib::Geocentric::WGS84();
  double worst_position = 0;
  double worst_frame = 0;
  for (const Site& site : sites()) {
    const Observer observer(site);
    std::vector<double> m(9);
    double x = 0;
    double y = 0;
    double z = 0;
    earth.Forward(site.latitude, site.longitude, site.height_m, x, y, z, m);
    const Vector& p = observer.position();
    const double position = std::fmax(
        std::fabs(p.x - x / 1000), std::fmax(std::fabs(p.y - y / 1000), std::fabs(p.z - z / 1000)));
    // The columns of GeographicLib's rotation are east, north and up.
    double frame = 0;
    const std::array<const Vector*, 3> axes{&observer.east(), &observer.north(), &observer.up()};
    for (std::size_t column = 0; column < 3; ++column) {
      const Vector& axis = *axes.at(column);
      frame = std::fmax(frame, std::fabs(axis.x - m.at(column)));
      frame = std::fmax(frame, std::fabs(axis.y - m.at(3 + column)));
      frame = std::fmax(frame, std::fabs(axis.z - m.at(6 + column)));
    }
    EXPECT_LE(position, kLength) << site.latitude << " " << site.longitude << " " << site.height_m;
    EXPECT_LE(frame, kUnit) << site.latitude << " " << site.longitude << " " << site.height_m;
    worst_position = std::fmax(worst_position, position);
    worst_frame = std::fmax(worst_frame, frame);
  }
  std::printf("worst position %.3g km, worst frame component %.3g\n", worst_position, worst_frame);
}

TEST(Geodesy, TheLookIsGeographicLibs) {
  EXPECT_NEAR(radius(), lookangle::sky::geostationary_radius(), 1e-9);
  Draw draw;
  double worst_elevation = 0;
  double worst_azimuth = 0;
  double worst_range = 0;
  double worst_skew = 0;
  for (const Site& site : sites()) {
    const Observer observer(site);
    for (int i = 0; i < 3; ++i) {
      const double satellite = draw.uniform(-180, 180);
      const auto look = observer.look_at(satellite);
      const Reference reference = reference_look(site, satellite);
      const double elevation = std::fabs(look.elevation - reference.elevation);
      const double azimuth = std::fabs(angle_difference(look.azimuth, reference.azimuth, 360));
      const double range = std::fabs(look.range_km - reference.range_km);
      const double skew = std::fabs(angle_difference(look.skew, reference.skew, 180));
      EXPECT_LE(elevation, kAngle) << site.latitude << " " << site.longitude << " " << satellite;
      EXPECT_LE(azimuth, kAngle) << site.latitude << " " << site.longitude << " " << satellite;
      EXPECT_LE(range, kLength) << site.latitude << " " << site.longitude << " " << satellite;
      EXPECT_LE(skew, kAngle) << site.latitude << " " << site.longitude << " " << satellite;
      EXPECT_GE(look.azimuth, 0);
      EXPECT_LT(look.azimuth, 360);
      EXPECT_GT(look.skew, -90);
      EXPECT_LE(look.skew, 90);
      worst_elevation = std::fmax(worst_elevation, elevation);
      worst_azimuth = std::fmax(worst_azimuth, azimuth);
      worst_range = std::fmax(worst_range, range);
      worst_skew = std::fmax(worst_skew, skew);
    }
  }
  std::printf("worst elevation %.3g deg, azimuth %.3g deg, range %.3g km, skew %.3g deg\n",
              worst_elevation, worst_azimuth, worst_range, worst_skew);
}

// Each end of the arc is where GeographicLib's elevation meets the mask; the
// whole arc is above it; no arc means even the satellite on the site's
// meridian is below it.
TEST(Geodesy, TheVisibleArcEndsAtTheMask) {
  Draw draw;
  int ends = 0;
  int whole = 0;
  int none = 0;
  double worst = 0;
  const auto list = sites();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Site& site = list[i];
    const double mask = i < 4 ? -10 : draw.uniform(-10, 60);  // the poles' whole arc first
    const auto arc = Observer(site).visible_arc(mask);
    if (!arc) {
      EXPECT_LT(elevation_by_reference(site, site.longitude), mask) << site.latitude << " " << mask;
      ++none;
    } else if (arc->whole) {
      EXPECT_GE(elevation_by_reference(site, arc->west), mask) << site.latitude << " " << mask;
      ++whole;
    } else {
      for (const double end : {arc->west, arc->east}) {
        const double error = std::fabs(elevation_by_reference(site, end) - mask);
        EXPECT_LE(error, kAngle) << site.latitude << " " << site.longitude << " " << mask;
        worst = std::fmax(worst, error);
      }
      ++ends;
    }
  }
  EXPECT_GE(ends, 100);
  EXPECT_GE(none, 20);
  EXPECT_GE(whole, 1);
  std::printf("arcs with ends %d (worst elevation at an end %.3g deg), whole %d, none %d\n", ends,
              worst, whole, none);
}

}  // namespace

// An angle into [0, 360) takes the library's remainder, bit for bit: on
// whole turns and a last place either side of them, signed zeros, values
// of every size, and where no remainder is exact (infinities, NaN).
TEST(FullTurn, IsTheLibrarysRemainderBitForBit) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const auto library = [](double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) {
      a += 360;
    }
    return a >= 360 ? 0 : a;
  };
  std::vector<double> values{0.0,
                             -0.0,
                             1e-310,
                             -1e-310,
                             359.99999999999994,
                             360,
                             -360,
                             4503599627370495.5,
                             4503599627370496.0,
                             9007199254740993.0,
                             1e300,
                             -1e300,
                             kInfinity,
                             -kInfinity,
                             std::numeric_limits<double>::quiet_NaN()};
  for (int turns = -4000; turns <= 4000; turns += 7) {
    const double whole = turns * 360.0;
    values.insert(values.end(), {whole, std::nextafter(whole, kInfinity),
                                 std::nextafter(whole, -kInfinity), whole + 0.5, whole - 1e-9});
  }
  std::mt19937_64 random(360);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(unit(random) * std::pow(10.0, i % 18));
  }
  for (const double x : values) {
    const double got = lookangle::sky::full_turn(x);
    const double want = library(x);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << x;
      continue;
    }
    EXPECT_EQ(got, want) << std::hexfloat << x;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << std::hexfloat << x;
  }
}
