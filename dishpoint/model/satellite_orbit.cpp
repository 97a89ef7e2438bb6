#include "dishpoint/model/satellite_orbit.h"

#include <cmath>
#include <numbers>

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

std::variant<SatelliteAt, sky::Sgp4Error> satellite_at(const sky::ElementSet& elements,
                                                       const sky::Propagator& propagator,
                                                       sky::Instant time) {
  const sky::Sgp4Result result = sky::propagate(propagator, time);
  if (!result.ok()) {
    return result.error;
  }
  SatelliteAt at{sky::teme_to_earth_fixed(result.state.position_km, time), {}};
  const sky::Site point = sky::geodetic_of(at.position);
  OrbitFigures& figures = at.figures;
  figures.name = elements.name;
  figures.norad = elements.norad;
  figures.cospar = elements.cospar;
  figures.epoch = elements.epoch;
  figures.age_days = sky::days_between(elements.epoch, time);
  figures.longitude = point.longitude;
  figures.latitude = point.latitude;
  figures.radius_km = sky::norm(at.position);
  figures.inclination = elements.inclination;
  figures.drift = drift_of(elements.mean_motion);
  figures.klass = classify_orbit(elements.mean_motion, elements.inclination);
  return at;
}

}  // namespace lookangle::dish
