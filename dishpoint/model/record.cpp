/*
 * Computes all that is reported of one satellite seen from one site at one instant. compute() asks
 * the satellite's position function where it is, takes the look from the site, and fills one
 * Record from it in steps; the visibility, the obstacles, the horizon, the mounting and the budget
 * read that look, so it comes first. The track precedes the budget, which takes the track's
 * greatest offset. The record keeps pointers into the settings, which must therefore outlive it.
 * Horizon arcs can be shared between calls through the settings' HorizonArcs.
 */
#include "dishpoint/model/record.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sky/link_budget.h"
#include "sky/wmm.h"

namespace lookangle::dish {

std::optional<ModelField> model_field(const sky::Observer& observer, double year) {
  // Checked before the year's model is prepared; a year the model does not cover gives no field
  // rather than an extrapolated one.
  if (!sky::wmm2025_valid(year)) {
    return std::nullopt;
  }
  return model_field(observer, sky::wmm2025_year(year));
}

std::optional<ModelField> model_field(const sky::Observer& observer, const sky::WmmYear& year) {
  if (!sky::wmm2025_valid(year.decimal_year)) {
    return std::nullopt;
  }
  const sky::Site& site = observer.site();
  // The sines and cosines are read off the observer's unit vectors instead of being worked out
  // again: up.z and north.z are the sine and cosine of the latitude, -east.x and east.y those of
  // the longitude. At 90° E, east is (-1, 0, 0), which gives 1 and 0.
  const sky::PlaceSines place{observer.up().z, observer.north().z, -observer.east().x,
                              observer.east().y};
  const sky::MagneticComponents field =
      sky::wmm2025_components(year, site.latitude, place, site.height_m / 1000);
  const double h = sky::horizontal_intensity(field);
  Compass compass = Compass::ok;
  // The lower limit is tested first, since a field below it would pass the caution test too. Both
  // tests are strict: a field exactly at a limit gets the milder verdict.
  if (h < kCompassUnreliable) {
    compass = Compass::unreliable;
  } else if (h < kCompassCaution) {
    compass = Compass::caution;
  }
  return ModelField{sky::declination_of(field), h, compass};
}

double beamwidth_of(double dish_m, double frequency_ghz) {
  return sky::half_power_beamwidth_deg(dish_m, frequency_ghz);
}

Satellite stationary_satellite(double longitude) {
  // The position, worked out once, is captured: x and y alone (z is 0),
  // small enough for std::function to keep without an allocation, as a
  // batch makes one a line.
  const sky::Vector at = sky::geostationary_position(longitude);
  // The position ignores the instant asked for, and with no orbit station_kept() answers true at
  // any time.
  return {longitude,
          [x = at.x, y = at.y](sky::Instant) {
            return sky::Vector{x, y, 0};
          },
          std::nullopt, std::nullopt};
}

// A satellite without an orbit counts as kept; one with an orbit but no station-keeping data does
// not.
bool station_kept(const Record& record, sky::Instant t) {
  if (!record.orbit) {
    return true;
  }
  return record.station_keeping && record.station_keeping->kept(t);
}

// 00:00 of the instant's date, in UTC or in the local time `offset_s` east of it.
sky::Instant day_start(sky::Instant t, int offset_s) {
  // Shifts to local time, cuts to the whole day and shifts back. For 23:30 UTC on 1 January 1970
  // (84600) and an offset of 3600, local is 88200, the day starts at 86400, and the result is
  // 82800, or 23:00 UTC. The floor, unlike a cast, also goes to the earlier midnight for instants
  // before 1970.
  const double local = t.unix_seconds + offset_s;
  return {std::floor(local / sky::kSecondsPerDay) * sky::kSecondsPerDay - offset_s};
}

sky::Instant bearing_day(const LookSettings& settings) {
  return day_start(settings.time, settings.local ? settings.local(settings.time).seconds : 0);
}

namespace {

// The stretches of the arc above the mask and the profile from the site,
// found once a site while the looks come from it.
std::vector<sky::Arc> clear_arcs(const sky::Observer& observer, const LookSettings& settings) {
  HorizonArcs* kept = settings.horizon_arcs;
  if (kept == nullptr) {
    return sky::visible_arcs(observer, settings.mask, *settings.horizon);
  }
  const sky::Site& site = observer.site();
  auto& kept_sites = kept->kept;
  // A site matches only when its figures and the mask are exactly equal. The horizon profile is
  // not compared, so settings that share one HorizonArcs must share the profile too.
  const auto same = [&](const HorizonArcs::Kept& k) {
    return k.site.latitude == site.latitude && k.site.longitude == site.longitude &&
           k.site.height_m == site.height_m && k.mask == settings.mask;
  };
  auto found = std::find_if(kept_sites.begin(), kept_sites.end(), same);
  if (found == kept_sites.end()) {
    // The list runs from the latest used to the longest unused, so the last entry makes room,
    // before the insertion, to keep the size within kSites.
    if (kept_sites.size() == HorizonArcs::kSites) {
      kept_sites.pop_back();
    }
    kept_sites.insert(
        kept_sites.begin(),
        {site, settings.mask, sky::visible_arcs(observer, settings.mask, *settings.horizon)});
  } else if (found != kept_sites.begin()) {
    // Moves the entry found to the front and the ones before it back by one: A, B, C with C found
    // becomes C, A, B. Either way the wanted arcs are then at the front.
    std::rotate(kept_sites.begin(), found, found + 1);
  }
  return kept_sites.front().arcs;
}

// The offset face, the polar mount and the further satellites.
void add_mounting(Record& record, const sky::Observer& observer, const Satellite& satellite,
                  const LookSettings& settings) {
  record.offset = settings.offset;
  record.focal_m = settings.focal_m;
  // Below the horizon no dish reaches the satellite: no face tilt, no motor angle.
  const bool below_horizon = record.look.elevation < 0;
  // An elevation of 30° with an offset of 22.5° gives a face tilt of 7.5°.
  if (settings.offset && !below_horizon) {
    record.face_tilt = face_tilt(record.look.elevation, *settings.offset);
  }
  if (!settings.motor && settings.also.empty()) {
    return;
  }
  const sky::Vector position = satellite.position(settings.time);
  if (settings.motor) {
    // The motor's geometry is worked out even below the horizon and marked as such; whether the
    // beam holds the satellite is then left without a value.
    MotorRecord motor{motor_look(observer, position, *settings.motor), std::nullopt, below_horizon};
    if (settings.beam && !below_horizon) {
      // The beamwidth is the full width, so the error may reach half of it: 0.6° for a beam of
      // 1.2°.
      motor.within_beam = motor.look.error <= settings.beam->beamwidth / 2;
    }
    record.motor = motor;
  }
  for (const Satellite& other : settings.also) {
    const sky::Vector where = other.position(settings.time);
    AlsoLook also{other.longitude, std::nullopt, observer.look_at(where),
                  second_feed(observer, position, where, settings.focal_m)};
    if (other.orbit) {
      also.name = other.orbit->name;
    }
    record.also.push_back(std::move(also));
  }
}

}  // namespace

namespace {

// The track of --track: its looks, their summary and where the satellite is
// below the mask or the horizon, and what a fixed dish makes of it.
TrackLooks track_looks(const sky::Observer& observer, const Satellite& satellite,
                       const LookSettings& settings) {
  // The values go by position, so their order must follow the members of TrackLooks. The caller
  // makes sure that track_s is set.
  TrackLooks track{
      *settings.track_s,
      settings.step_s,
      sky::track(observer, satellite.position, settings.time, *settings.track_s, settings.step_s),
      {},
      std::nullopt,
      {},
      {},
      std::nullopt,
      std::nullopt,
      false};
  track.summary = sky::summarise(track.points);
  track.below = sky::below_of(track.points, settings.mask, settings.horizon);
  std::optional<double> limit;
  if (settings.beam) {
    limit = settings.beam->beamwidth / 2;
  }
  sky::Motion motion =
      sky::follow_motion(observer, satellite.position, settings.time, *settings.track_s,
                         settings.mask, settings.horizon, limit);
  // These three replace what summarise() drew from the track's points, so they must be set after
  // it.
  track.summary.mean_elevation = motion.mean_elevation;
  track.summary.mean_azimuth = motion.mean_azimuth;
  track.summary.greatest_offset = motion.greatest_offset;
  track.below_stretches = std::move(motion.below);
  if (settings.beam) {
    const double beamwidth = settings.beam->beamwidth;
    // Past half the beamwidth the dish no longer keeps the satellite, yet a pointing loss is still
    // given as long as the offset stays within the main lobe.
    track.fixed_dish_keeps = track.summary.greatest_offset <= beamwidth / 2;
    track.beyond_beam_s = motion.beyond_s;
    track.outside_main_lobe = !sky::within_main_lobe(track.summary.greatest_offset, beamwidth);
    if (!track.outside_main_lobe) {
      track.pointing_loss_db = sky::pointing_loss_db(track.summary.greatest_offset, beamwidth);
    }
  }
  // Comes after the beam's verdict to override it: a satellite that dips out of sight is not kept,
  // however small its offset. This holds without a beam as well.
  if (!track.below_stretches.empty()) {
    track.fixed_dish_keeps = false;
  }
  return track;
}

// Each obstacle as the look passes it.
std::vector<ObstacleLook> obstacle_looks(const sky::Look& look,
                                         const std::vector<sky::Obstacle>& obstacles) {
  std::vector<ObstacleLook> looks;
  for (const sky::Obstacle& obstacle : obstacles) {
    ObstacleLook seen{obstacle, sky::clearance(obstacle, look.elevation), std::nullopt, false};
    // A vertical look has no azimuth to compare, so the clearance in elevation alone decides.
    if (look.vertical == sky::Vertical::no) {
      seen.passing = sky::passing(obstacle, look.azimuth);
    }
    // Either is enough: the look passes to the side of the obstacle, or it clears it in elevation.
    seen.clear = (seen.passing && !seen.passing->within) || seen.clearance.clear;
    looks.push_back(seen);
  }
  return looks;
}

// The link budget on the look's path and the LNB's tuning.
void add_receiver(Record& record, const sky::Site& site, const LookSettings& settings) {
  if (settings.budget) {
    // Along a track, a fixed dish's worst offset from the satellite joins the budget.
    record.budget = budget_of(
        *settings.budget, site, record.look,
        record.track ? std::optional<double>(record.track->summary.greatest_offset) : std::nullopt);
  }
  record.lnb = settings.lnb ? &*settings.lnb : nullptr;
}

}  // namespace

Record compute(double longitude, const sky::Site& site, const LookSettings& settings) {
  return compute(stationary_satellite(longitude), site, settings);
}

Record compute(const Satellite& satellite, const sky::Site& site, const LookSettings& settings) {
  Record record{};
  record.satellite = satellite.longitude;
  record.orbit = satellite.orbit;
  record.station_keeping = satellite.station_keeping;
  record.site = site;
  record.time = settings.time;
  record.time_text = settings.time_text;
  record.local = settings.local ? &settings.local : nullptr;
  record.imperial = settings.imperial;
  const sky::Observer observer(site);
  record.look = observer.look_at(satellite.position(settings.time));
  // The prepared model serves only when it is for exactly this year; otherwise the model is
  // prepared afresh for this call.
  record.field = settings.magnetic_year != nullptr &&
                         settings.magnetic_year->decimal_year == settings.decimal_year
                     ? model_field(observer, *settings.magnetic_year)
                     : model_field(observer, settings.decimal_year);
  // A declination given by the settings wins over the model's, and the flag tells which it was.
  // With neither there is no magnetic azimuth.
  if (settings.declination) {
    record.north = MagneticNorth{*settings.declination, true};
  } else if (record.field) {
    record.north = MagneticNorth{record.field->declination, false};
  }
  if (record.north && record.look.vertical == sky::Vertical::no) {
    record.magnetic = sky::magnetic_azimuth(record.look.azimuth, record.north->declination);
  }
  record.mask = settings.mask;
  record.visible = record.look.elevation >= settings.mask;
  record.arc = observer.visible_arc(settings.mask);
  record.beam = settings.beam;
  if (settings.sun_outage && settings.beam) {
    // The Sun is a disc, so its edge enters the beam while its centre is still one apparent radius
    // outside.
    const double angle = settings.beam->beamwidth / 2 + sky::kSunApparentRadius;
    // The run's table, read where it is (a conditional of it and a
    // temporary would copy it), or one that covers nothing.
    const sky::SunTable none;
    const sky::SunTable& sun = settings.sun_table != nullptr ? *settings.sun_table : none;
    record.outages = OutageSearch{
        angle, sky::find_outages(observer, satellite.position, settings.time, 365, angle, sun)};
  }
  record.obstacles = obstacle_looks(record.look, settings.obstacles);
  if (settings.horizon != nullptr) {
    // Straight up, the profile is below the satellite whatever its azimuth.
    const double elevation = record.look.vertical == sky::Vertical::no
                                 ? sky::horizon_elevation(*settings.horizon, record.look.azimuth)
                                 : -90;
    // The profile's verdict stands beside record.visible, which goes by the mask alone.
    // clear_arcs() reads the profile, hence its place inside the null check.
    record.horizon = HorizonLook{elevation, record.look.elevation >= elevation,
                                 clear_arcs(observer, settings), settings.horizon};
  }
  if (settings.track_s) {
    record.track = track_looks(observer, satellite, settings);
  }
  add_mounting(record, observer, satellite, settings);
  add_receiver(record, site, settings);
  if (settings.sun_bearing) {
    // Set even for a vertical look, so that a bearing asked for but without instants differs from
    // one not asked for.
    record.sun_bearing.emplace();
    if (record.look.vertical == sky::Vertical::no) {
      *record.sun_bearing =
          sky::sun_bearing_instants(observer, record.look.azimuth, bearing_day(settings));
    }
  }
  return record;
}

}  // namespace lookangle::dish
