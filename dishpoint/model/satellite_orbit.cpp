#include "dishpoint/model/satellite_orbit.h"

#include <cmath>
#include <numbers>

#include "common/angle_unit.h"
#include "sky/sidereal.h"

namespace lookangle::dish {

std::string_view class_name(SatelliteClass klass) {
  switch (klass) {
    case SatelliteClass::stationary:
      return "stationary";
    case SatelliteClass::inclined:
      return "inclined";
    case SatelliteClass::drifting:
      return "drifting";
    case SatelliteClass::other:
      break;
  }
  return "other";
}

bool is_geosynchronous(double mean_motion) {
  return mean_motion >= kGeosynchronousSlowest && mean_motion <= kGeosynchronousFastest;
}

double drift_of(double mean_motion) { return mean_motion * 360 - kEarthTurnPerDay; }

SatelliteClass classify_orbit(double mean_motion, double inclination) {
  if (!is_geosynchronous(mean_motion)) {
    return SatelliteClass::other;
  }
  if (std::fabs(drift_of(mean_motion)) < kSlotDrift) {
    return inclination < kInclinedFrom ? SatelliteClass::stationary : SatelliteClass::inclined;
  }
  return SatelliteClass::drifting;
}

double mean_longitude_at_epoch(const sky::ElementSet& elements) {
  constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
  const double mean = elements.raan + elements.argument_of_perigee + elements.mean_anomaly -
                      sky::gmst_1982(elements.epoch) * kDegreesPerRadian;
  return sky::normalise_longitude(mean) + 0.0;
}

double slot_longitude(const sky::ElementSet& elements, const sky::Propagator& propagator) {
  constexpr int kSamples = 288;  // every 299.2 s of the sidereal day
  double east = 0;
  double north = 0;
  int reached = 0;
  for (int i = 0; i < kSamples; ++i) {
    const sky::Instant t{elements.epoch.unix_seconds + i * (sky::kSiderealDay / kSamples)};
    const sky::Sgp4Result result = sky::propagate(propagator, t);
    if (!result.ok()) {
      continue;
    }
    const sky::Vector at = sky::teme_to_earth_fixed(result.state.position_km, t);
    // The geodetic longitude is the geocentric one: atan2(y, x).
    const double radius = std::hypot(at.x, at.y);
    if (radius > 0) {
      east += at.x / radius;
      north += at.y / radius;
      ++reached;
    }
  }
  if (reached == 0 || (east == 0 && north == 0)) {
    return mean_longitude_at_epoch(elements);
  }
  return sky::normalise_longitude(std::atan2(north, east) / kRadian) + 0.0;
}

OrbitFigures mean_figures(const sky::ElementSet& elements, sky::Instant time) {
  OrbitFigures figures;
  figures.name = elements.name;
  figures.norad = elements.norad;
  figures.cospar = elements.cospar;
  figures.epoch = elements.epoch;
  figures.age_days = sky::days_between(elements.epoch, time);
  figures.inclination = elements.inclination;
  figures.drift = drift_of(elements.mean_motion);
  figures.klass = classify_orbit(elements.mean_motion, elements.inclination);
  return figures;
}

std::variant<SatelliteAt, sky::Sgp4Error> satellite_at(const sky::ElementSet& elements,
                                                       const sky::Propagator& propagator,
                                                       sky::Instant time) {
  const sky::Sgp4Result result = sky::propagate(propagator, time);
  if (!result.ok()) {
    return result.error;
  }
  SatelliteAt at{sky::teme_to_earth_fixed(result.state.position_km, time),
                 mean_figures(elements, time)};
  const sky::Site point = sky::geodetic_of(at.position);
  OrbitFigures& figures = at.figures;
  figures.longitude = point.longitude;
  figures.latitude = point.latitude;
  figures.radius_km = sky::norm(at.position);
  return at;
}

}  // namespace lookangle::dish
