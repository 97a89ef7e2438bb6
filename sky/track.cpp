#include "sky/track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/angle_unit.h"
#include "sky/solve.h"

namespace lookangle::sky {

namespace {

// A step this close to the end, in steps, lands on it: far below any clock's
// resolution, far above the rounding of i × step.
constexpr double kLandsOnEnd = 1e-9;
// More steps than any track could hold, and few enough for a std::size_t.
constexpr double kMostSteps = 1e18;
// The motion's scan: a minute, in at most a million looks; its edges found to a
// tenth of a second, so that the second printed is the right one or its neighbour.
constexpr double kMotionStep = 60;
constexpr double kMotionLooks = 1e6;
constexpr double kEdgeTolerance = 0.1;

// The whole steps in the duration, and whether the last of them is the end.
struct Steps {
  std::uint64_t whole;  // 64 bits on every target: a 32-bit size_t would wrap
  bool on_end;
};

Steps steps_of(double duration_s, double step_s) {
  const double steps = std::min(duration_s / step_s, kMostSteps);
  const double nearest = std::round(steps);
  if (std::fabs(steps - nearest) <= kLandsOnEnd) {
    return {static_cast<std::uint64_t>(nearest), true};
  }
  return {static_cast<std::uint64_t>(std::floor(steps)), false};
}

// The unit line of sight of a look in the local east, north, up frame.
Vector line_of_sight(double elevation, double azimuth) {
  const double e = elevation * kRadian;
  const double a = azimuth * kRadian;
  return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

}  // namespace

double angle_between(double elevation_a, double azimuth_a, double elevation_b, double azimuth_b) {
  return angle_between(line_of_sight(elevation_a, azimuth_a),
                       line_of_sight(elevation_b, azimuth_b));
}

std::uint64_t track_length(double duration_s, double step_s) {
  const Steps steps = steps_of(duration_s, step_s);
  return steps.on_end ? steps.whole + 1 : steps.whole + 2;
}

std::vector<TrackPoint> track(const Observer& observer,
                              const std::function<Vector(Instant)>& position, Instant from,
                              double duration_s, double step_s) {
  const Steps steps = steps_of(duration_s, step_s);
  // The caller has checked the length (track_length): it fits a size_t.
  const auto regular = static_cast<std::size_t>(steps.on_end ? steps.whole : steps.whole + 1);
  std::vector<TrackPoint> points;
  points.reserve(regular + 1);
  const auto add = [&](Instant t) {
    const Look look = observer.look_at(position(t));
    points.push_back({t, look.elevation, look.azimuth, look.skew, look.range_km, look.vertical});
  };
  for (std::size_t i = 0; i < regular; ++i) {
    add(Instant{from.unix_seconds + static_cast<double>(i) * step_s});
  }
  add(Instant{from.unix_seconds + duration_s});
  return points;
}

TrackSummary summarise(const std::vector<TrackPoint>& points) {
  TrackSummary summary{};
  if (points.empty()) {
    return summary;
  }
  summary.least_elevation = points.front().elevation;
  summary.greatest_elevation = points.front().elevation;
  Vector sum{0, 0, 0};
  std::vector<Vector> sights;
  sights.reserve(points.size());
  std::vector<double> azimuths;
  for (const TrackPoint& point : points) {
    summary.least_elevation = std::min(summary.least_elevation, point.elevation);
    summary.greatest_elevation = std::max(summary.greatest_elevation, point.elevation);
    sights.push_back(line_of_sight(point.elevation, point.azimuth));
    sum = {sum.x + sights.back().x, sum.y + sights.back().y, sum.z + sights.back().z};
    if (point.vertical == Vertical::no) {
      azimuths.push_back(point.azimuth);
    }
  }

  // The smallest arc holding every azimuth is the circle less its widest gap
  // between neighbours; the first of equal gaps is taken.
  if (!azimuths.empty()) {
    std::sort(azimuths.begin(), azimuths.end());
    std::size_t after_gap = 0;  // the azimuth that follows the widest gap clockwise
    double widest = azimuths.front() + 360 - azimuths.back();
    for (std::size_t i = 1; i < azimuths.size(); ++i) {
      const double gap = azimuths[i] - azimuths[i - 1];
      if (gap > widest) {
        widest = gap;
        after_gap = i;
      }
    }
    summary.least_azimuth = azimuths[after_gap];
    summary.greatest_azimuth = azimuths[(after_gap + azimuths.size() - 1) % azimuths.size()];
  }

  const bool one_direction =
      std::all_of(points.begin(), points.end(), [&](const TrackPoint& point) {
        return point.elevation == points.front().elevation &&
               point.azimuth == points.front().azimuth;
      });
  if (one_direction) {
    // The mean of equal unit vectors is one of them up to rounding: take it
    // exactly, so that a still satellite strays by 0, not by 1e-15.
    summary.mean_elevation = points.front().elevation;
    summary.mean_azimuth = points.front().azimuth;
    summary.greatest_offset = 0;
    return summary;
  }
  const double horizontal = std::hypot(sum.x, sum.y);
  summary.mean_elevation = std::atan2(sum.z, horizontal) / kRadian;
  summary.mean_azimuth = horizontal > 0 ? full_turn(std::atan2(sum.x, sum.y) / kRadian) : 0;
  for (const Vector& sight : sights) {
    summary.greatest_offset = std::max(summary.greatest_offset, angle_between(sight, sum));
  }
  return summary;
}

double last_gap(double duration_s, double step_s) {
  const Steps steps = steps_of(duration_s, step_s);
  if (steps.on_end) {
    return steps.whole == 0 ? 0 : step_s;
  }
  return duration_s - static_cast<double>(steps.whole) * step_s;
}

std::vector<Below> below_of(const std::vector<TrackPoint>& points, double mask,
                            const std::vector<HorizonPoint>* profile) {
  std::vector<Below> below;
  below.reserve(points.size());
  for (const TrackPoint& point : points) {
    if (point.elevation < mask) {
      below.push_back(Below::mask);
    } else if (profile != nullptr && point.vertical == Vertical::no &&
               point.elevation < horizon_elevation(*profile, point.azimuth)) {
      below.push_back(Below::horizon);
    } else {
      below.push_back(Below::no);
    }
  }
  return below;
}

std::vector<BelowStretch> below_stretches(const std::vector<TrackPoint>& points,
                                          const std::vector<Below>& below) {
  std::vector<BelowStretch> stretches;
  for (std::size_t i = 0; i < points.size() && i < below.size(); ++i) {
    if (below[i] == Below::no) {
      continue;
    }
    if (i > 0 && below[i - 1] == below[i]) {
      stretches.back().to = points[i].time;
    } else {
      stretches.push_back({points[i].time, points[i].time, below[i]});
    }
  }
  return stretches;
}

double offset_from_mean(const TrackPoint& point, const TrackSummary& summary) {
  return angle_between(point.elevation, point.azimuth, summary.mean_elevation,
                       summary.mean_azimuth);
}

double time_beyond(const std::vector<TrackPoint>& points, const TrackSummary& summary,
                   double limit) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double a = offset_from_mean(points[i - 1], summary) - limit;
    const double b = offset_from_mean(points[i], summary) - limit;
    const double gap = points[i].time.unix_seconds - points[i - 1].time.unix_seconds;
    if (a > 0 && b > 0) {
      total += gap;
    } else if (a > 0 || b > 0) {
      total += gap * std::max(a, b) / std::fabs(a - b);  // the part beyond the crossing
    }
  }
  return total;
}

double motion_step(double duration_s) { return std::max(kMotionStep, duration_s / kMotionLooks); }

namespace {

// A look of the motion: its time, its line of sight and what it is below.
struct MotionLook {
  Instant time;
  Vector sight;
  Below below;
};

// What a look is below: the mask first, then the profile at its azimuth.
Below below_at(const TrackPoint& point, double mask, const std::vector<HorizonPoint>* profile) {
  if (point.elevation < mask) {
    return Below::mask;
  }
  if (profile != nullptr && point.vertical == Vertical::no &&
      point.elevation < horizon_elevation(*profile, point.azimuth)) {
    return Below::horizon;
  }
  return Below::no;
}

// The motion's scan and what it is below, with the way to look at any instant.
class MotionScan {
 public:
  MotionScan(const Observer& observer, const std::function<Vector(Instant)>& position, double mask,
             const std::vector<HorizonPoint>* profile)
      : observer_(observer), position_(position), mask_(mask), profile_(profile) {}

  [[nodiscard]] MotionLook of(const TrackPoint& point) const {
    return {point.time, line_of_sight(point.elevation, point.azimuth),
            below_at(point, mask_, profile_)};
  }

  [[nodiscard]] Vector sight_at(double t) const {
    const Look look = observer_.look_at(position_(Instant{t}));
    return line_of_sight(look.elevation, look.azimuth);
  }

  // How far the look at t is above the limit that tells `a` from `b`
  // (degrees; negative below it): the mask where either is below the mask,
  // else the profile.
  [[nodiscard]] double margin(double t, Below a, Below b) const {
    const Look look = observer_.look_at(position_(Instant{t}));
    if (a == Below::mask || b == Below::mask || profile_ == nullptr) {
      return look.elevation - mask_;
    }
    if (look.vertical != Vertical::no) {
      return 90;
    }
    return look.elevation - horizon_elevation(*profile_, look.azimuth);
  }

  // The instant, to a second, between the looks `a` and `b` of the scan
  // where what the satellite is below changes.
  [[nodiscard]] double edge(const MotionLook& a, const MotionLook& b) const {
    const auto f = [&](double t) { return margin(t, a.below, b.below); };
    const double ta = a.time.unix_seconds;
    const double tb = b.time.unix_seconds;
    return find_root(f, ta, tb, f(ta), f(tb), kEdgeTolerance, ExactZero::is_root);
  }

 private:
  const Observer& observer_;
  const std::function<Vector(Instant)>& position_;
  double mask_;
  const std::vector<HorizonPoint>* profile_;
};

// The time mean of the scan's lines of sight, by the trapezoid rule (not normalised).
Vector mean_sight(const std::vector<MotionLook>& scan) {
  Vector sum{0, 0, 0};
  for (std::size_t i = 1; i < scan.size(); ++i) {
    const double half = (scan[i].time.unix_seconds - scan[i - 1].time.unix_seconds) / 2;
    const Vector& a = scan[i - 1].sight;
    const Vector& b = scan[i].sight;
    sum = {sum.x + half * (a.x + b.x), sum.y + half * (a.y + b.y), sum.z + half * (a.z + b.z)};
  }
  if (scan.size() == 1) {
    sum = scan.front().sight;
  }
  return sum;
}

// The stretches of the scan below the mask or the profile, their edges found between its looks.
std::vector<BelowStretch> motion_below(const MotionScan& motion,
                                       const std::vector<MotionLook>& scan) {
  std::vector<BelowStretch> stretches;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    const Below under = scan[i].below;
    const Below before = i == 0 ? Below::no : scan[i - 1].below;
    if (under == before) {
      continue;
    }
    const Instant change = i == 0 ? scan[i].time : Instant{motion.edge(scan[i - 1], scan[i])};
    if (before != Below::no) {
      stretches.back().to = change;
    }
    if (under != Below::no) {
      stretches.push_back({change, change, under});
    }
  }
  if (!stretches.empty() && scan.back().below != Below::no) {
    stretches.back().to = scan.back().time;
  }
  return stretches;
}

// The time the look spends more than `limit` from `mean`, the crossings
// between the scan's looks found by root finding.
double motion_beyond(const MotionScan& motion, const std::vector<MotionLook>& scan,
                     const Vector& mean, double limit) {
  const auto excess = [&](double t) { return angle_between(motion.sight_at(t), mean) - limit; };
  double total = 0;
  double before = scan.empty() ? 0 : angle_between(scan.front().sight, mean) - limit;
  for (std::size_t i = 1; i < scan.size(); ++i) {
    const double after = angle_between(scan[i].sight, mean) - limit;
    const double ta = scan[i - 1].time.unix_seconds;
    const double tb = scan[i].time.unix_seconds;
    if (before > 0 && after > 0) {
      total += tb - ta;
    } else if ((before > 0) != (after > 0)) {
      const double crossing =
          find_root(excess, ta, tb, before, after, kEdgeTolerance, ExactZero::is_root);
      total += before > 0 ? crossing - ta : tb - crossing;
    }
    before = after;
  }
  return total;
}

// The greatest angle between the look and `mean`: the scan's greatest,
// refined between its neighbours by a search for a least.
double motion_greatest_offset(const MotionScan& motion, const std::vector<MotionLook>& scan,
                              const Vector& mean) {
  std::size_t worst = 0;
  double greatest = 0;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    const double offset = angle_between(scan[i].sight, mean);
    if (offset > greatest) {
      greatest = offset;
      worst = i;
    }
  }
  if (scan.size() < 2) {
    return greatest;
  }
  const double a = scan[worst == 0 ? 0 : worst - 1].time.unix_seconds;
  const double b = scan[std::min(worst + 1, scan.size() - 1)].time.unix_seconds;
  const auto negative = [&](double t) { return -angle_between(motion.sight_at(t), mean); };
  return std::max(greatest, -find_least(negative, a, b, kEdgeTolerance).second);
}

}  // namespace

Motion follow_motion(const Observer& observer, const std::function<Vector(Instant)>& position,
                     Instant from, double duration_s, double mask,
                     const std::vector<HorizonPoint>* profile, std::optional<double> limit) {
  const MotionScan motion(observer, position, mask, profile);
  const std::vector<TrackPoint> points =
      track(observer, position, from, duration_s, motion_step(duration_s));
  std::vector<MotionLook> scan;
  scan.reserve(points.size());
  for (const TrackPoint& point : points) {
    scan.push_back(motion.of(point));
  }
  Motion result{};
  const bool one_direction = std::all_of(points.begin(), points.end(), [&](const TrackPoint& p) {
    return p.elevation == points.front().elevation && p.azimuth == points.front().azimuth;
  });
  const Vector mean = mean_sight(scan);
  if (one_direction) {
    // As summarise: a satellite still in the sky strays by 0, not by 1e-15.
    result.mean_elevation = points.front().elevation;
    result.mean_azimuth = points.front().azimuth;
  } else {
    const double horizontal = std::hypot(mean.x, mean.y);
    result.mean_elevation = std::atan2(mean.z, horizontal) / kRadian;
    result.mean_azimuth = horizontal > 0 ? full_turn(std::atan2(mean.x, mean.y) / kRadian) : 0;
    result.greatest_offset = motion_greatest_offset(motion, scan, mean);
  }
  result.below = motion_below(motion, scan);
  if (limit) {
    result.beyond_s = one_direction ? 0 : motion_beyond(motion, scan, mean, *limit);
  }
  return result;
}

}  // namespace lookangle::sky
