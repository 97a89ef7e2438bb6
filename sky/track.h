#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sky/earth.h"
#include "sky/horizon.h"
#include "sky/time.h"

// A satellite's look followed through time from one site, and what the
// looks of a track have in common.
namespace lookangle::sky {

// One look of a track. Angles in degrees as in Look; when `vertical` is not
// Vertical::no the azimuth and skew are 0 and mean nothing.
struct TrackPoint {
  Instant time;
  double elevation;
  double azimuth;
  double skew;
  double range_km;
  Vertical vertical;
};

// How many looks track() takes over `duration_s` at `step_s` (both finite,
// duration at least 0, step more than 0), so that a caller can refuse a track
// too long before computing it. At most about 1e18, however long the track.
std::uint64_t track_length(double duration_s, double step_s);

// The looks from `observer` at the satellite whose Earth-fixed position (km)
// at an instant `position` gives: at `from`, from + step, from + 2 step, ...
// while before from + duration, and last at exactly from + duration, always.
// A step that lands on the end (within a billionth of a step) is that last
// look, not a second one beside it; so 24 h at 1 min is 1441 looks, 25 min at
// 10 min is the looks at 0, 10, 20 and 25 min, and a duration of 0 is the one
// look at `from`. Each instant is from + i × step, not a running sum, so no
// error builds up along the track. Preconditions as for track_length.
std::vector<TrackPoint> track(const Observer& observer,
                              const std::function<Vector(Instant)>& position, Instant from,
                              double duration_s, double step_s);

// The extent of a track and its mean direction, in degrees.
struct TrackSummary {
  double least_elevation;
  double greatest_elevation;
  // The smallest arc of azimuths that holds every look's, from its
  // counter-clockwise end (least) clockwise to its other end (greatest), each
  // in [0, 360): an arc across north has greatest < least (350 to 10). Looks
  // straight up or down have no azimuth and are left out; with none left both are 0.
  double least_azimuth;
  double greatest_azimuth;
  // The mean direction: the mean of the looks' unit lines of sight,
  // normalised, as an elevation and an azimuth (0 when straight up or down).
  double mean_elevation;
  double mean_azimuth;
  // The greatest angle between any look and the mean direction. A dish fixed
  // on the mean direction keeps the satellite within half its beamwidth all
  // along when this is at most beamwidth / 2.
  double greatest_offset;
};

// The angle in degrees between two directions given by their elevations and
// azimuths (any azimuth will do straight up or down).
double angle_between(double elevation_a, double azimuth_a, double elevation_b, double azimuth_b);

// The summary of `points`; all zero for no points. When every look is the
// same direction (a satellite fixed in the sky) the mean direction is that
// look's, bit for bit, and the greatest offset exactly 0.
TrackSummary summarise(const std::vector<TrackPoint>& points);

// The time (s) between the last two looks of track(duration_s, step_s):
// step_s when a step lands on the end, less when the end cuts the last step
// short, 0 for the one look of a duration of 0. Preconditions as for
// track_length.
double last_gap(double duration_s, double step_s);

// What a look of a track is below, if anything: the elevation mask, or the
// horizon profile at the look's azimuth (the mask first, where both are).
enum class Below { no, mask, horizon };

// What each look of `points` is below: the mask (degrees) or, with a
// profile (sorted as horizon_elevation takes it; nullptr for none), the
// profile at its azimuth. A look straight up is below nothing.
std::vector<Below> below_of(const std::vector<TrackPoint>& points, double mask,
                            const std::vector<HorizonPoint>* profile);

// A run of consecutive looks below the same thing: the first and the last
// of them (the same look when it is alone); or, from follow_motion, the
// instants the satellite goes below it and comes back.
struct BelowStretch {
  Instant from;
  Instant to;
  Below under;
};

// The stretches of `below` (below_of of the same points) other than
// Below::no, in time order.
std::vector<BelowStretch> below_stretches(const std::vector<TrackPoint>& points,
                                          const std::vector<Below>& below);

// The time (s) of the track during which the look is more than `limit`
// degrees from the mean direction of `summary`: between two neighbouring
// looks, the part where the offset, taken as linear between them, exceeds
// the limit.
double time_beyond(const std::vector<TrackPoint>& points, const TrackSummary& summary,
                   double limit);

// The offset (degrees) of a look from the track's mean direction.
double offset_from_mean(const TrackPoint& point, const TrackSummary& summary);

// The step (s) of the scan that follows a track's motion whatever step its
// looks are printed at: a minute, or for a track of more than a million
// minutes (about 1.9 years) a millionth of the track, so that the scan
// stays within a million looks.
double motion_step(double duration_s);

// What the satellite's motion itself does over a track, whatever step its
// looks are printed at: the look is scanned every motion_step() seconds and
// each change between two looks of the scan is found by root finding, to a
// second. Angles in degrees, times in seconds.
struct Motion {
  // The mean direction: the time mean of the unit line of sight,
  // normalised, as an elevation and an azimuth (0 when straight up or down);
  // for a satellite fixed in the sky its one direction, bit for bit.
  double mean_elevation;
  double mean_azimuth;
  // The greatest angle between the look and the mean direction at any instant.
  double greatest_offset;
  // The stretches below the mask or the profile, each from the instant the
  // satellite goes below to the instant it comes back (the track's own ends
  // where it starts or ends below), in time order.
  std::vector<BelowStretch> below;
  // With a limit: the time during which the look is more than `limit` from
  // the mean direction.
  std::optional<double> beyond_s;
};

// The motion from `observer` of the satellite whose Earth-fixed position
// (km) at an instant `position` gives, from `from` over `duration_s`
// (finite, at least 0), below `mask` (degrees) or the profile (sorted as
// horizon_elevation takes it; nullptr for none), and with `limit` the time
// beyond it.
Motion follow_motion(const Observer& observer, const std::function<Vector(Instant)>& position,
                     Instant from, double duration_s, double mask,
                     const std::vector<HorizonPoint>* profile, std::optional<double> limit);

}  // namespace lookangle::sky
