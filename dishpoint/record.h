#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dishpoint/mount.h"
#include "dishpoint/orbit.h"
#include "sky/earth.h"
#include "sky/horizon.h"
#include "sky/obstacle.h"
#include "sky/sun_outage.h"
#include "sky/time.h"
#include "sky/track.h"

namespace lookangle::dish {

// How far a compass can be trusted at the site, by the horizontal strength
// of the Earth's field (the World Magnetic Model's advice): `caution` below
// 6000 nT, `unreliable` below 2000 nT, as near the magnetic poles.
enum class Compass { ok, caution, unreliable };

inline constexpr double kCompassCaution = 6000;     // nT
inline constexpr double kCompassUnreliable = 2000;  // nT

// Magnetic north at the site.
struct MagneticNorth {
  double declination;  // degrees, east positive: magnetic north east of true north
  bool given;          // by --declination; else from the model
};

// The model's field at the site, when its years cover the instant.
struct ModelField {
  double declination;    // degrees, east positive
  double horizontal_nt;  // H
  Compass compass;
};

// The antenna's half-power beamwidth, given or from the dish and the frequency.
struct Beam {
  double beamwidth;  // degrees
  std::optional<double> dish_m;
  std::optional<double> frequency_ghz;
};

// 70 λ / D degrees, λ = c / f: the usual estimate of a parabolic dish's
// half-power beamwidth.
double beamwidth_of(double dish_m, double frequency_ghz);

struct Satellite;

// The system's local time zone at each instant, for --local.
using LocalZone = std::function<ZoneOffset(sky::Instant)>;

// What a look is computed with besides the satellite and the site.
struct LookSettings {
  double mask = 0;                    // degrees
  std::optional<double> declination;  // given, degrees east positive
  sky::Instant time{0};
  std::string time_text;    // format_time(time), made once for every record
  double decimal_year = 0;  // sky::decimal_year(time), likewise
  std::optional<Beam> beam;
  bool sun_outage = false;   // search the year from `time` (needs `beam`)
  bool sun_bearing = false;  // the instants of `time`'s UTC date
  std::vector<sky::Obstacle> obstacles;
  const std::vector<sky::HorizonPoint>* horizon = nullptr;  // a profile sorted by azimuth, or none
  std::optional<double> track_s;  // the looks of a track from `time`, this long
  double step_s = 600;            // and this far apart
  std::optional<double> offset;   // an offset reflector's offset angle, degrees
  std::optional<Mount> motor;     // a motorised polar mount
  std::vector<Satellite> also;    // further satellites beside the main one
  std::optional<double> focal_m;  // the reflector's focal length, for their LNBs
  LocalZone local;                // with --local: text times in this zone; else UTC
};

// Where the satellite is: on the geostationary orbit above its longitude, or
// propagated from its elements.
struct Satellite {
  double longitude;  // degrees east: the given one, or the sub-satellite point's at the look's time
  std::function<sky::Vector(sky::Instant)> position;  // km, Earth-fixed
  std::optional<OrbitFigures> orbit;                  // from elements, at the look's time
};

// The satellite fixed on the geostationary orbit above `longitude`.
Satellite stationary_satellite(double longitude);

// The Sun-transit outages of a year: the outage angle is half the beamwidth
// plus the Sun's apparent radius (the operators' "3 dB method").
struct OutageSearch {
  double outage_angle;  // degrees
  std::vector<sky::Outage> outages;
};

// An instant when the Sun stands at the satellite's azimuth.
using SunBearing = sky::BearingInstant;

// An obstacle toward the satellite and how the line of sight passes it.
struct ObstacleLook {
  sky::Obstacle obstacle;
  sky::Clearance clearance;  // as if it stood in the line of sight
  // How the satellite's direction passes it, for an obstacle with an
  // azimuth and a look that has one.
  std::optional<sky::Passing> passing;
  bool clear;  // the direction passes beside it, or over it
};

// The horizon profile at the satellite's azimuth, and the arc above both
// the mask and the profile.
struct HorizonLook {
  double elevation;  // degrees
  bool clear;        // the satellite is at least as high
  std::vector<sky::Arc> arcs;
  const std::vector<sky::HorizonPoint>* profile;  // LookSettings::horizon, for the chart
};

// A motorised polar mount's look, and with a beamwidth whether its error
// is within half of it.
struct MotorRecord {
  MotorLook look;
  std::optional<bool> within_beam;
};

// A further satellite beside the main one, for a second feed.
struct AlsoLook {
  double satellite;                 // its longitude, as Record::satellite
  std::optional<std::string> name;  // from elements
  sky::Look look;
  SecondFeed feed;
};

// The looks of a track and their summary.
struct TrackLooks {
  double duration_s;
  double step_s;
  std::vector<sky::TrackPoint> points;
  sky::TrackSummary summary;
  // With a beamwidth: whether a dish fixed on the mean direction keeps the
  // satellite within half the beamwidth all along.
  std::optional<bool> fixed_dish_keeps;
};

// Everything dishpoint says about one look. Longitudes east positive, angles
// in degrees.
struct Record {
  double satellite;  // the satellite's longitude: the sub-satellite point's for elements
  std::optional<OrbitFigures> orbit;  // the satellite's own figures, from elements
  sky::Site site;
  sky::Instant time;
  std::string time_text;  // as the formats write it
  sky::Look look;
  std::optional<ModelField> field;     // the World Magnetic Model at the site and time
  std::optional<MagneticNorth> north;  // given, or the model's; none outside its years
  std::optional<double> magnetic;      // the magnetic azimuth (none straight up or down)
  double mask;
  bool visible;                 // the satellite's elevation is at least the mask
  std::optional<sky::Arc> arc;  // the stretch of the arc above the mask
  std::optional<Beam> beam;
  std::optional<OutageSearch> outages;                 // with LookSettings::sun_outage
  std::optional<std::vector<SunBearing>> sun_bearing;  // with LookSettings::sun_bearing
  std::vector<ObstacleLook> obstacles;
  std::optional<HorizonLook> horizon;  // with a profile
  std::optional<TrackLooks> track;     // with LookSettings::track_s
  std::optional<double> offset;        // LookSettings::offset
  std::optional<double> face_tilt;     // with an offset: degrees, positive leaning back
  std::optional<MotorRecord> motor;    // with LookSettings::motor
  std::vector<AlsoLook> also;          // with LookSettings::also, in order
  std::optional<double> focal_m;       // LookSettings::focal_m
  const LocalZone* local = nullptr;    // LookSettings::local, when it is set
};

// The World Magnetic Model at the site in the year (decimal, as
// sky::decimal_year gives it); none outside the model's years.
std::optional<ModelField> model_field(const sky::Site& site, double decimal_year);

Record compute(const Satellite& satellite, const sky::Site& site, const LookSettings& settings);

// The look at a satellite fixed above `longitude`.
Record compute(double longitude, const sky::Site& site, const LookSettings& settings);

}  // namespace lookangle::dish
