#include "sky/track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/utf8.h"

namespace lookangle::sky {

namespace {

constexpr double kRadian = std::numbers::pi / 180;
constexpr int kMostDigits = 15;  // every 15-digit whole number is exact in a double
// A step this close to the end, in steps, lands on it: far below any clock's
// resolution, far above the rounding of i × step.
constexpr double kLandsOnEnd = 1e-9;
// More steps than any track could hold, and few enough for a std::size_t.
constexpr double kMostSteps = 1e18;

double unit_seconds(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 60;
    case 'h':
      return 3600;
    case 'd':
      return 86400;
    default:
      return 0;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

DurationValue parse_duration(std::string_view text) {
  const std::string label = quoted(text) + " ";
  std::size_t at = 0;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  const auto read_digits = [&](int& read) {
    read = 0;
    for (; at < text.size() && is_digit(text[at]); ++at, ++read) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
      ++count;
    }
  };
  int whole = 0;
  read_digits(whole);
  if (whole == 0) {
    return {0, label + "is not a duration: a number and a unit, s, m, h or d (90m, 1.5h)"};
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    read_digits(decimals);
    if (decimals == 0) {
      return {0, label + "needs digits after the point"};
    }
  }
  if (count > kMostDigits) {
    return {0, label + "has more than " + std::to_string(kMostDigits) + " digits"};
  }
  const std::string_view unit = text.substr(at);
  if (unit.empty()) {
    return {0, label + "needs a unit: s, m, h or d"};
  }
  if (unit.size() != 1 || unit_seconds(unit[0]) == 0) {
    return {0, label + "has the unit " + quoted(unit) + ", not s, m, h or d"};
  }
  if (digits == 0) {
    return {0, label + "is not more than 0"};
  }
  double scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;  // exact: 10^15 is below 2^53
  }
  const double seconds = static_cast<double>(digits) * unit_seconds(unit[0]) / scale;
  return {seconds, {}};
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

}  // namespace lookangle::sky
