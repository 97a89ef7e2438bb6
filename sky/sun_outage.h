#pragma once

#include <functional>
#include <vector>

#include "sky/earth.h"
#include "sky/sun_table.h"
#include "sky/time.h"

// When the Sun stands behind a satellite as seen from a dish (a Sun-transit
// outage), and when the Sun stands at a given azimuth (the shadow method of
// aiming). Angles in degrees.
namespace lookangle::sky {

// The Sun's apparent radius: half the beamwidth plus this is the operators'
// outage angle (the "3 dB method").
inline constexpr double kSunApparentRadius = 0.267;

struct Outage {
  Instant start, peak, end;
  double least_separation;  // degrees: the Sun's centre from the satellite at `peak`
};

// Every interval of [from, from + days] in which the angle at `site` between
// the Sun's centre and the satellite is at most `outage_angle_deg` while both
// stand above the horizon (elevation > 0, no refraction), in time order. An
// interval in progress at either end of the window is cut there, and one cut
// by the horizon ends at the horizon; `peak` is the instant of the least
// separation within the interval. Times to about a millisecond of the model.
//
// `satellite_position` gives the satellite (km, Earth-fixed) at an instant.
// The search assumes what holds for every geosynchronous satellite: seen from
// the site it moves much slower than the Sun's daily turn (under a third as
// fast), so that the Sun passes it once a day.
//
// The Sun is read from `sun` where it covers the window (a run's searches
// share one table), else worked out at each instant.
std::vector<Outage> find_outages(const Observer& site,
                                 const std::function<Vector(Instant)>& satellite_position,
                                 Instant from, double days, double outage_angle_deg,
                                 const SunTable& sun);
std::vector<Outage> find_outages(const Observer& site,
                                 const std::function<Vector(Instant)>& satellite_position,
                                 Instant from, double days, double outage_angle_deg);

struct BearingInstant {
  Instant when;
  double sun_elevation;  // degrees, negative when the Sun is below the horizon
};

// Every instant of [day_start, day_start + 1 day) at which the Sun's azimuth
// from `site` equals `target_azimuth_deg` (clockwise from true north), in
// time order, to about a millisecond. Where the latitude exceeds the Sun's
// declination in size the Sun's azimuth sweeps the whole circle once a solar
// day; where it is less (in the tropics, for part of the year) the azimuth
// swings to and fro on the Sun's side of the zenith, and some azimuths come
// twice a day, others never.
std::vector<BearingInstant> sun_bearing_instants(const Observer& site, double target_azimuth_deg,
                                                 Instant day_start);

}  // namespace lookangle::sky
