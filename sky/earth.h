#pragma once

#include <optional>

// The WGS-84 model of dishpoint. Inside the geometry longitudes are east
// positive and latitudes north positive, in degrees; lengths in km.
namespace lookangle::sky {

inline constexpr double kSemiMajorAxis = 6378.137;              // a, km
inline constexpr double kFlattening = 1 / 298.257223563;        // f
inline constexpr double kGravitationalParameter = 398600.4418;  // μ, km³/s²
inline constexpr double kSiderealDay = 86164.0905;              // T, s
inline constexpr double kLightSpeed = 299792.458;               // c, km/s

// The geostationary radius (μ T² / 4π²)^(1/3), about 42164.17 km.
double geostationary_radius();

struct Site {
  double latitude;   // geodetic, degrees north
  double longitude;  // degrees east
  double height_m;   // above the ellipsoid
};

// A look along the local vertical, where azimuth and skew have no meaning.
enum class Vertical { no, up, down };

struct Look {
  double elevation;  // degrees above the horizon, geometric (no refraction)
  double azimuth;    // degrees clockwise from true north, [0, 360)
  // LNB skew in degrees, (-90, 90]: positive turns the LNB clockwise as seen
  // from behind the dish, looking toward the satellite.
  double skew;
  double range_km;  // slant range
  double delay_ms;  // one-way delay at the speed of light
  // Straight up or down (off the vertical by less than 1e-12 of the range,
  // far below any figure's precision): azimuth and skew are then 0 and mean nothing.
  Vertical vertical = Vertical::no;
};

// The stretch of the arc whose elevation is at least the mask: satellite
// longitudes in degrees east, each in (-180, 180].
// The whole arc above the mask (only near a pole, under a negative mask) is
// west -180, east 180 and `whole`.
struct Arc {
  double west;
  double east;
  bool whole = false;
};

// A vector in km, Earth-centred and Earth-fixed: x toward 0° longitude on
// the equator, z toward the north pole.
struct Vector {
  double x, y, z;
};

inline Vector operator-(const Vector& a, const Vector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector operator*(double k, const Vector& a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Vector& a);

// The angle between two directions, in degrees: atan2 of the cross and dot
// products keeps its precision near 0 and 180, where acos loses half the digits.
double angle_between(const Vector& a, const Vector& b);

// The point on the geostationary orbit above `longitude` (degrees east).
Vector geostationary_position(double longitude);

// A site with its position and local east, north and up worked out once, for
// every look and the arc seen from it.
class Observer {
 public:
  explicit Observer(const Site& site);

  // The satellite at `satellite_longitude` (degrees east) on the geostationary orbit.
  [[nodiscard]] Look look_at(double satellite_longitude) const;

  // The look at a point `target` (km, Earth-fixed) anywhere off the site.
  [[nodiscard]] Look look_at(const Vector& target) const;

  // The elevation (degrees) of the sight line `sight` (km, Earth-fixed) from the site.
  [[nodiscard]] double elevation_of(const Vector& sight) const;

  [[nodiscard]] const Site& site() const { return site_; }
  [[nodiscard]] const Vector& position() const { return position_; }  // km, Earth-fixed
  [[nodiscard]] const Vector& east() const { return east_; }          // unit vectors of
  [[nodiscard]] const Vector& north() const { return north_; }        // the local frame,
  [[nodiscard]] const Vector& up() const { return up_; }              // on the geodetic normal

  // The visible arc above `mask_deg`, to better than 1e-9°; nullopt when even
  // the satellite on the observer's meridian is below the mask.
  [[nodiscard]] std::optional<Arc> visible_arc(double mask_deg) const;

 private:
  [[nodiscard]] double elevation_at(double satellite_longitude) const;

  Site site_;
  Vector position_;
  Vector east_, north_, up_;
};

// Observer(site).look_at(satellite_longitude).
Look look_at(double satellite_longitude, const Site& site);

// True azimuth less the declination (degrees, east positive), in [0, 360).
double magnetic_azimuth(double azimuth, double declination);

// Observer(site).visible_arc(mask_deg).
std::optional<Arc> visible_arc(const Site& site, double mask_deg);

// `degrees` brought into [0, 360).
double full_turn(double degrees);

// `degrees` brought into (-180, 180].
double normalise_longitude(double degrees);

// The geodetic latitude, the longitude ((-180, 180]) and the height above the
// ellipsoid of the Earth-fixed point `earth_fixed` (km): the inverse of
// Observer's position. From the surface to beyond the geostationary orbit the
// angles are within 1e-13° and the height within 1e-9 m near the surface and
// 4 units in its last place far out (3e-8 m at 36000 km). On the axis the
// latitude is ±90° and the longitude 0.
Site geodetic_of(const Vector& earth_fixed);

}  // namespace lookangle::sky
