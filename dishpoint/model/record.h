#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dishpoint/model/budget.h"
#include "dishpoint/model/mount.h"
#include "dishpoint/model/satellite_orbit.h"
#include "readers/places.h"
#include "sky/earth.h"
#include "sky/horizon.h"
#include "sky/obstacle.h"
#include "sky/sun_outage.h"
#include "sky/sun_table.h"
#include "sky/time.h"
#include "sky/track.h"
#include "sky/wmm.h"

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

// The stretches of the arc clear of a horizon profile from the last few
// sites looked from, kept for the looks after them from the same sites (a
// batch that goes between a few): they depend on the site, the mask and the
// profile alone. The most recently used first; one job's, changed by each
// look.
struct HorizonArcs {
  static constexpr std::size_t kSites = 4;
  struct Kept {
    sky::Site site{};
    double mask = 0;
    std::vector<sky::Arc> arcs;
  };
  std::vector<Kept> kept;  // at most kSites
};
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
  // The magnetic model's coefficients at decimal_year, made once for every
  // record, or none (each record works them out).
  const sky::WmmYear* magnetic_year = nullptr;
  std::optional<Beam> beam;
  bool sun_outage = false;   // search the year from `time` (needs `beam`)
  bool sun_bearing = false;  // the instants of `time`'s UTC date
  // The Sun's place over the year of `sun_outage`, made once for every
  // record, or none (each search works it out at each instant).
  const sky::SunTable* sun_table = nullptr;
  std::vector<sky::Obstacle> obstacles;
  const std::vector<sky::HorizonPoint>* horizon = nullptr;  // a profile sorted by azimuth, or none
  // Where the looks keep the clear arcs of `horizon` between them, or none
  // (each look finds them anew): one run's, changed by each look, so not to
  // be shared by looks computed at once.
  HorizonArcs* horizon_arcs = nullptr;
  std::optional<double> track_s;         // the looks of a track from `time`, this long
  double step_s = 600;                   // and this far apart
  std::optional<double> offset;          // an offset reflector's offset angle, degrees
  std::optional<Mount> motor;            // a motorised polar mount
  std::vector<Satellite> also;           // further satellites beside the main one
  std::optional<double> focal_m;         // the reflector's focal length, for their LNBs
  LocalZone local;                       // with --local: text times in this zone; else UTC
  std::optional<BudgetSettings> budget;  // a link budget on each look's path
  std::optional<LnbSettings> lnb;        // the LNB's tuning
  bool imperial = false;  // --units=imperial: the text form's lengths in feet and inches
};

// The instants a stationary satellite's elements are used for, those within
// --max-age of the epoch: beyond them the satellite is taken at its slot, on
// the equator at the geostationary radius above its slot (slot_longitude():
// the mean of its sub-satellite longitudes over the sidereal day from the
// epoch).
struct StationKeeping {
  sky::Instant epoch;
  double max_age;        // days: --max-age
  double longitude;      // degrees east: the slot
  bool earlier = false;  // the run's instants begin before from()
  bool later = false;    // and end after to()
  // Whether the position at `t` is the slot's: the same test as the look's.
  [[nodiscard]] bool kept(sky::Instant t) const {
    return std::fabs(sky::days_between(epoch, t)) > max_age;
  }
  // The first and the last instant of the elements.
  [[nodiscard]] sky::Instant from() const {
    return {epoch.unix_seconds - max_age * sky::kSecondsPerDay};
  }
  [[nodiscard]] sky::Instant to() const {
    return {epoch.unix_seconds + max_age * sky::kSecondsPerDay};
  }
};

// Where the satellite is: on the geostationary orbit above its longitude, or
// propagated from its elements.
struct Satellite {
  double longitude;  // degrees east: the given one, or the sub-satellite point's at the look's time
  std::function<sky::Vector(sky::Instant)> position;  // km, Earth-fixed
  std::optional<OrbitFigures> orbit;                  // from elements, at the look's time
  // From elements whose instants the run's looks go beyond: where the slot
  // takes over from them.
  std::optional<StationKeeping> station_keeping;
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
  // The satellite below the horizon: the mount's axis stands, but it has
  // no angle to turn to; the look's angle and error are not to be shown.
  bool below_horizon = false;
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
  // Whether a dish fixed on the mean direction keeps the satellite: never
  // when a look is below the mask or the horizon profile; else, with a
  // beamwidth, when every look is within half of it; none without a
  // beamwidth and with every look clear.
  std::optional<bool> fixed_dish_keeps;
  std::vector<sky::Below> below;                   // each look's
  std::vector<sky::BelowStretch> below_stretches;  // the looks below, in runs
  // With a beamwidth: the time (s) beyond half of it, and the worst pointing
  // loss (dB) by the main lobe's law 12 (θ / θ3dB)², θ the greatest offset;
  // no loss when θ lies outside the main lobe (sky::within_main_lobe), where
  // the law does not hold. These, the mean direction, the greatest offset and
  // the stretches below come from the motion itself (sky::follow_motion),
  // whatever the step of the looks.
  std::optional<double> beyond_beam_s;
  std::optional<double> pointing_loss_db;
  bool outside_main_lobe = false;
};

// Everything dishpoint says about one look. Longitudes east positive, angles
// in degrees. A record borrows from the LookSettings it was computed with
// (the time's text, the local zone), which must outlive it.
struct Record {
  double satellite;  // the satellite's longitude: the sub-satellite point's for elements
  std::optional<OrbitFigures> orbit;  // the satellite's own figures, from elements
  sky::Site site;
  std::optional<places::Place> place;  // the gazetteer's place whose centre the site is
  sky::Instant time;
  std::string_view time_text;  // LookSettings::time_text: as the formats write it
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
  // Satellite::station_keeping: where the elements give way to the slot.
  std::optional<StationKeeping> station_keeping;
  const LocalZone* local = nullptr;  // LookSettings::local, when it is set
  bool imperial = false;             // LookSettings::imperial
  std::optional<BudgetLook> budget;  // with LookSettings::budget
  const LnbSettings* lnb = nullptr;  // LookSettings::lnb, when it is set
};

// 00:00 of the instant's date: in UTC, or in the local time `offset_s`
// (seconds) east of it.
sky::Instant day_start(sky::Instant t, int offset_s = 0);

// The day whose instants --sun-bearing gives: 00:00 of the look's date, in
// UTC or with --local in the local time.
sky::Instant bearing_day(const LookSettings& settings);

// Whether the position at `t` of the record's satellite is a slot's: a
// longitude given, or elements beyond their --max-age (StationKeeping).
bool station_kept(const Record& record, sky::Instant t);

// The World Magnetic Model at the observer's site in the year (decimal, as
// sky::decimal_year gives it); none outside the model's years.
std::optional<ModelField> model_field(const sky::Observer& observer, double decimal_year);

// As model_field(observer, year.decimal_year), from the coefficients at the year.
std::optional<ModelField> model_field(const sky::Observer& observer, const sky::WmmYear& year);

Record compute(const Satellite& satellite, const sky::Site& site, const LookSettings& settings);

// The look at a satellite fixed above `longitude`.
Record compute(double longitude, const sky::Site& site, const LookSettings& settings);

}  // namespace lookangle::dish
