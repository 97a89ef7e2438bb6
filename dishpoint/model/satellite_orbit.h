#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sky/earth.h"
#include "sky/elements.h"
#include "sky/sgp4.h"
#include "sky/time.h"

// A satellite from its elements: where it is at an instant, and what kind of
// orbit its mean elements describe.
namespace lookangle::dish {

// The Earth's rotation in a day of 86400 s, degrees: 1.00273790935 turns,
// the ratio of the mean solar day to the sidereal day.
inline constexpr double kEarthTurnPerDay = 360.9856473;

// An orbit of 0.9 to 1.1 revolutions a day (inclusive) counts as
// geosynchronous: for the satellite list and the classes below.
inline constexpr double kGeosynchronousSlowest = 0.9;  // revolutions a day
inline constexpr double kGeosynchronousFastest = 1.1;

// Below this drift (degrees a day either way) a satellite keeps its slot:
// stationary or inclined.
inline constexpr double kSlotDrift = 0.12;
// From this inclination (degrees) a satellite kept in its slot is inclined.
inline constexpr double kInclinedFrom = 2;

enum class SatelliteClass {
  stationary,  // |drift| < 0.12°/day, inclination < 2°
  inclined,    // |drift| < 0.12°/day, inclination 2° or more
  drifting,    // other geosynchronous orbits
  other,       // mean motion outside 0.9 to 1.1 revolutions a day
};

// "stationary", "inclined", "drifting" or "other".
std::string_view class_name(SatelliteClass klass);

// Whether `mean_motion` (revolutions a day) is 0.9 to 1.1.
bool is_geosynchronous(double mean_motion);

// The drift of the sub-satellite point in degrees a day, east positive, of a
// mean motion in revolutions a day: mean motion × 360 − 360.9856473.
double drift_of(double mean_motion);

// The class of mean elements: mean motion in revolutions a day, inclination
// in degrees.
SatelliteClass classify_orbit(double mean_motion, double inclination);

// The mean sub-satellite longitude at the epoch of `elements`, degrees east
// in (-180, 180]: the mean longitude (node + argument of perigee + mean
// anomaly) less the Greenwich mean sidereal time of 1982 at the epoch. For a
// satellite kept in its slot, the slot.
double mean_longitude_at_epoch(const sky::ElementSet& elements);

// The slot of a satellite kept in it, degrees east in (-180, 180]: the mean,
// on the circle, of its sub-satellite longitudes by `propagator` over the
// sidereal day from the epoch of `elements`, sampled every 5 minutes (288
// instants), so that the daily swing and the drift of one day average out.
// Instants SGP4 cannot reach are left out; with none reached,
// mean_longitude_at_epoch().
double slot_longitude(const sky::ElementSet& elements, const sky::Propagator& propagator);

// The satellite's own figures at an instant.
struct OrbitFigures {
  std::string name;
  std::uint32_t norad = 0;
  std::string cospar;
  sky::Instant epoch{0};
  double age_days = 0;     // the instant less the epoch: negative before the epoch
  double longitude = 0;    // sub-satellite point: degrees east, (-180, 180]
  double latitude = 0;     // sub-satellite point: geodetic, degrees north
  double radius_km = 0;    // from the Earth's centre
  double inclination = 0;  // degrees, the mean element's
  double drift = 0;        // degrees a day, east positive, from the mean motion
  SatelliteClass klass = SatelliteClass::other;
  // Elements from the cache of --update, not from a file given: when they
  // were fetched (Unix seconds; none when the cache's record is lost), and
  // how long before the run's clock.
  bool from_cache = false;
  std::optional<double> fetched;
  double fetched_age_s = 0;
};

// The figures of `elements` at `time` that come from the mean elements
// alone (name, numbers, epoch, age, inclination, drift, class): the
// sub-satellite point and the radius are left at 0.
OrbitFigures mean_figures(const sky::ElementSet& elements, sky::Instant time);

struct SatelliteAt {
  sky::Vector position;  // km, Earth-fixed (the frame of sky/earth.h)
  OrbitFigures figures;
};

// The satellite of `elements` at `time`, by `propagator` (sky::sgp4_init of
// the same elements): SGP4 or SDP4 to `time` (before the epoch too), TEME
// turned Earth-fixed by the GMST of 1982, the sub-satellite point the
// geodetic one of that position. Inclination, drift and class come from the
// mean elements, not the osculating orbit. The error condition the
// propagation met instead, when it met one (never Sgp4Error::none).
std::variant<SatelliteAt, sky::Sgp4Error> satellite_at(const sky::ElementSet& elements,
                                                       const sky::Propagator& propagator,
                                                       sky::Instant time);

}  // namespace lookangle::dish
