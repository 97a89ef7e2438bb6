// A satellite's look through time: the instants of a track, and
// the summary of a stationary and of an inclined satellite's track.
#include "sky/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using lookangle::sky::Instant;
using lookangle::sky::Observer;
using lookangle::sky::Site;
using lookangle::sky::TrackPoint;
using lookangle::sky::Vector;

constexpr double kRadian = std::numbers::pi / 180;
constexpr Instant kFrom{1798113600};  // 2026-12-24T12:00:00Z

TEST(Track, StepsFromTheStartAndEndsOnTheEnd) {
  struct Case {
    double duration;
    double step;
    std::vector<double> offsets;  // seconds after the start
  };
  const auto still = [](Instant) { return lookangle::sky::geostationary_position(19.2); };
  const Observer observer(Site{48.1, 11.6, 520});
  for (const Case& c :
       {Case{1500, 600, {0, 600, 1200, 1500}}, Case{1800, 600, {0, 600, 1200, 1800}},
        Case{0, 600, {0}}, Case{0.3, 0.1, {0, 0.1, 0.2, 0.3}}, Case{100, 600, {0, 100}}}) {
    const auto points = lookangle::sky::track(observer, still, kFrom, c.duration, c.step);
    EXPECT_EQ(lookangle::sky::track_length(c.duration, c.step), c.offsets.size());
    ASSERT_EQ(points.size(), c.offsets.size()) << c.duration << " at " << c.step;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].time.unix_seconds, kFrom.unix_seconds + c.offsets[i]) << i;
    }
  }
  EXPECT_EQ(lookangle::sky::track_length(86400, 60), 1441U);
  EXPECT_EQ(lookangle::sky::track_length(1e30, 1),
            1'000'000'000'000'000'001U);  // held at 1e18 steps
  const auto day = lookangle::sky::track(observer, still, kFrom, 86400, 60);
  EXPECT_EQ(day.back().time.unix_seconds, kFrom.unix_seconds + 86400);
  EXPECT_EQ(day[1000].time.unix_seconds, kFrom.unix_seconds + 60000);  // no running sum
}

TEST(Track, AStationarySatelliteIsOneLookRepeated) {
  const Site site{48.1, 11.6, 520};
  const Observer observer(site);
  const auto look = observer.look_at(19.2);
  const auto still = [](Instant) { return lookangle::sky::geostationary_position(19.2); };
  const auto points = lookangle::sky::track(observer, still, kFrom, 86400, 600);
  ASSERT_EQ(points.size(), 145U);
  for (const TrackPoint& point : points) {
    EXPECT_EQ(point.elevation, look.elevation);
    EXPECT_EQ(point.azimuth, look.azimuth);
    EXPECT_EQ(point.skew, look.skew);
    EXPECT_EQ(point.range_km, look.range_km);
    EXPECT_EQ(point.vertical, lookangle::sky::Vertical::no);
  }
  const auto summary = lookangle::sky::summarise(points);
  EXPECT_EQ(summary.least_elevation, look.elevation);
  EXPECT_EQ(summary.greatest_elevation, look.elevation);
  EXPECT_EQ(summary.least_azimuth, look.azimuth);
  EXPECT_EQ(summary.greatest_azimuth, look.azimuth);
  // A satellite fixed in the sky strays by nothing: the mean is the look.
  EXPECT_EQ(summary.mean_elevation, look.elevation);
  EXPECT_EQ(summary.mean_azimuth, look.azimuth);
  EXPECT_EQ(summary.greatest_offset, 0);
  EXPECT_EQ(lookangle::sky::offset_from_mean(points.back(), summary), 0);
}

// The time between the last two looks: the step, or what the end leaves of it.
TEST(Track, TheLastGapIsTheStepOrWhatTheEndLeaves) {
  struct Case {
    double duration;
    double step;
    double gap;
  };
  for (const Case& c : {Case{1500, 600, 300}, Case{1800, 600, 600}, Case{0, 600, 0},
                        Case{100, 600, 100}, Case{6000, 5400, 600},
                        // 0.3 / 0.1 is 2.9999999999999996: within a billionth of a step.
                        Case{0.3, 0.1, 0.1}, Case{86400, 60, 60}}) {
    EXPECT_DOUBLE_EQ(lookangle::sky::last_gap(c.duration, c.step), c.gap)
        << c.duration << " at " << c.step;
    const auto points = lookangle::sky::track(
        Observer(Site{48.1, 11.6, 520}),
        [](Instant) { return lookangle::sky::geostationary_position(19.2); }, kFrom, c.duration,
        c.step);
    if (points.size() > 1) {
      EXPECT_NEAR(points.back().time.unix_seconds - points[points.size() - 2].time.unix_seconds,
                  c.gap, 1e-6);
    }
  }
}

// Looks at elevations 5, 3, -1, -2, 4, 2, 6 against a mask and a level
// horizon profile of 3.5°: which are below what, in runs.
TEST(Track, BelowTheMaskOrTheHorizonInRuns) {
  std::vector<TrackPoint> points;
  const std::vector<double> elevations{5, 3, -1, -2, 4, 2, 6};
  for (std::size_t i = 0; i < elevations.size(); ++i) {
    points.push_back({{kFrom.unix_seconds + 600.0 * static_cast<double>(i)},
                      elevations[i],
                      100,
                      0,
                      40000,
                      lookangle::sky::Vertical::no});
  }
  using lookangle::sky::Below;
  EXPECT_EQ(lookangle::sky::below_of(points, 0, nullptr),
            (std::vector<Below>{Below::no, Below::no, Below::mask, Below::mask, Below::no,
                                Below::no, Below::no}));
  const std::vector<lookangle::sky::HorizonPoint> level{{0, 3.5}};
  const auto below = lookangle::sky::below_of(points, 0, &level);
  EXPECT_EQ(below, (std::vector<Below>{Below::no, Below::horizon, Below::mask, Below::mask,
                                       Below::no, Below::horizon, Below::no}));
  const auto stretches = lookangle::sky::below_stretches(points, below);
  ASSERT_EQ(stretches.size(), 3U);
  EXPECT_EQ(stretches[0].from.unix_seconds, kFrom.unix_seconds + 600);
  EXPECT_EQ(stretches[0].to.unix_seconds, kFrom.unix_seconds + 600);
  EXPECT_EQ(stretches[0].under, Below::horizon);
  EXPECT_EQ(stretches[1].from.unix_seconds, kFrom.unix_seconds + 1200);
  EXPECT_EQ(stretches[1].to.unix_seconds, kFrom.unix_seconds + 1800);
  EXPECT_EQ(stretches[1].under, Below::mask);
  EXPECT_EQ(stretches[2].from.unix_seconds, kFrom.unix_seconds + 3000);
  // A mask of -1.5° lets -1 through.
  EXPECT_EQ(lookangle::sky::below_of(points, -1.5, nullptr)[2], Below::no);
}

// Looks on the horizon at azimuths 0, 2, 4, 2, 0 from a mean direction at
// azimuth 0: offsets 0, 2, 4, 2, 0. Beyond 1°: half of the first and the
// last ten minutes, all of the middle twenty.
TEST(Track, TheTimeBeyondALimitOfOffset) {
  std::vector<TrackPoint> points;
  const std::vector<double> azimuths{0, 2, 4, 2, 0};
  for (std::size_t i = 0; i < azimuths.size(); ++i) {
    points.push_back({{kFrom.unix_seconds + 600.0 * static_cast<double>(i)},
                      0,
                      azimuths[i],
                      0,
                      40000,
                      lookangle::sky::Vertical::no});
  }
  lookangle::sky::TrackSummary mean{};
  EXPECT_NEAR(lookangle::sky::time_beyond(points, mean, 1), 1800, 1e-6);
  EXPECT_NEAR(lookangle::sky::time_beyond(points, mean, 3), 600, 1e-6);
  EXPECT_EQ(lookangle::sky::time_beyond(points, mean, 4), 0);
  EXPECT_NEAR(lookangle::sky::time_beyond(points, mean, -1), 2400, 1e-6);
}

// A circular synchronous orbit inclined by `inclination` degrees whose
// ascending node is above `node` degrees east at kFrom: seen from the Earth,
// the figure eight about the equator at that longitude.
Vector inclined_orbit(double inclination, double node, Instant t) {
  const double r = lookangle::sky::geostationary_radius();
  const double turned = 2 * std::numbers::pi / lookangle::sky::kSiderealDay *
                        (t.unix_seconds - kFrom.unix_seconds);  // the satellite and the Earth alike
  const double i = inclination * kRadian;
  const double n = node * kRadian;
  // In a frame fixed in space that is the Earth-fixed one at kFrom.
  const double u = turned;  // argument of latitude
  const Vector space{r * (std::cos(u) * std::cos(n) - std::sin(u) * std::cos(i) * std::sin(n)),
                     r * (std::cos(u) * std::sin(n) + std::sin(u) * std::cos(i) * std::cos(n)),
                     r * std::sin(u) * std::sin(i)};
  return {std::cos(turned) * space.x + std::sin(turned) * space.y,
          -std::sin(turned) * space.x + std::cos(turned) * space.y, space.z};
}

Vector unit(const Vector& v) { return (1 / lookangle::sky::norm(v)) * v; }

// The angle from `a` to `b` turning clockwise, degrees in [0, 360).
double clockwise(double a, double b) { return lookangle::sky::full_turn(b - a); }

TEST(Track, TheFigureEightAgainstABruteForceSummary) {
  struct Case {
    Site site;
    double node;
    bool across_north;  // the smallest arc of azimuths holds north
  };
  // From Munich the satellite swings in the south-southeast; from Cape Town
  // about north; a site on the equator below it sees it pass by the zenith,
  // on every side but the east-southeast.
  for (const Case& c : {Case{{48.1, 11.6, 520}, 19.2, false}, Case{{-33.9, 18.4, 0}, 18.4, true},
                        Case{{0.5, -60, 0}, -60, true}}) {
    const Observer observer(c.site);
    const auto orbit = [&](Instant t) { return inclined_orbit(5, c.node, t); };
    const auto points = lookangle::sky::track(observer, orbit, kFrom, 86400, 60);
    ASSERT_EQ(points.size(), 1441U);
    const auto summary = lookangle::sky::summarise(points);

    // The mean direction and the offsets from the Earth-fixed lines of sight themselves.
    Vector sum{0, 0, 0};
    std::vector<Vector> sights;
    for (const TrackPoint& point : points) {
      sights.push_back(unit(orbit(point.time) - observer.position()));
      sum = {sum.x + sights.back().x, sum.y + sights.back().y, sum.z + sights.back().z};
    }
    const Vector mean = unit(sum);
    double greatest = 0;
    for (const Vector& sight : sights) {
      greatest = std::max(greatest, std::acos(std::clamp(dot(sight, mean), -1.0, 1.0)) / kRadian);
    }
    const double mean_elevation = std::asin(dot(mean, observer.up())) / kRadian;
    const double mean_azimuth = lookangle::sky::full_turn(
        std::atan2(dot(mean, observer.east()), dot(mean, observer.north())) / kRadian);
    EXPECT_NEAR(summary.greatest_offset, greatest, 1e-9) << c.site.latitude;
    EXPECT_NEAR(summary.mean_elevation, mean_elevation, 1e-9) << c.site.latitude;
    EXPECT_NEAR(std::remainder(summary.mean_azimuth - mean_azimuth, 360), 0, 1e-9);
    // The latitude swings ±5°, seen from the ground a little wider.
    EXPECT_GT(summary.greatest_offset, 5) << c.site.latitude;
    EXPECT_LT(summary.greatest_offset, 7) << c.site.latitude;

    // The smallest clockwise arc: tried from every look's azimuth.
    double best_start = 0;
    double best_span = 360;
    for (const TrackPoint& start : points) {
      double span = 0;
      for (const TrackPoint& point : points) {
        span = std::max(span, clockwise(start.azimuth, point.azimuth));
      }
      if (span < best_span) {
        best_span = span;
        best_start = start.azimuth;
      }
    }
    EXPECT_EQ(summary.least_azimuth, best_start) << c.site.latitude;
    EXPECT_NEAR(clockwise(summary.least_azimuth, summary.greatest_azimuth), best_span, 1e-12);
    EXPECT_EQ(summary.greatest_azimuth < summary.least_azimuth, c.across_north);

    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(),
        [](const TrackPoint& a, const TrackPoint& b) { return a.elevation < b.elevation; });
    EXPECT_EQ(summary.least_elevation, low->elevation);
    EXPECT_EQ(summary.greatest_elevation, high->elevation);
  }
}

}  // namespace

// What an independent scan of the look every second finds over a track:
// the time mean of the lines of sight, the greatest offset from it, the
// seconds beyond a limit and, under a mask, the stretches below.
struct SecondScan {
  double mean_elevation;
  double mean_azimuth;
  double greatest_offset;
  double beyond_s;
  std::vector<std::pair<double, double>> below;  // the first and last second below
};

SecondScan scan_each_second(const Observer& observer, const std::function<Vector(Instant)>& orbit,
                            double duration_s, double limit, double mask) {
  std::vector<Vector> sights;
  Vector sum{0, 0, 0};
  SecondScan scan{};
  for (long second = 0; second <= static_cast<long>(duration_s); ++second) {
    const auto s = static_cast<double>(second);
    const auto look = observer.look_at(orbit(Instant{kFrom.unix_seconds + s}));
    sights.push_back(unit(orbit(Instant{kFrom.unix_seconds + s}) - observer.position()));
    sum = {sum.x + sights.back().x, sum.y + sights.back().y, sum.z + sights.back().z};
    if (look.elevation < mask) {
      if (scan.below.empty() || scan.below.back().second != s - 1) {
        scan.below.emplace_back(s, s);
      }
      scan.below.back().second = s;
    }
  }
  const Vector mean = unit(sum);
  double before = 0;
  for (std::size_t i = 0; i < sights.size(); ++i) {
    const double offset = std::acos(std::clamp(dot(sights[i], mean), -1.0, 1.0)) / kRadian;
    scan.greatest_offset = std::max(scan.greatest_offset, offset);
    if (i > 0 && (offset + before) / 2 > limit) {
      scan.beyond_s += 1;
    }
    before = offset;
  }
  scan.mean_elevation = std::asin(dot(mean, observer.up())) / kRadian;
  scan.mean_azimuth = lookangle::sky::full_turn(
      std::atan2(dot(mean, observer.east()), dot(mean, observer.north())) / kRadian);
  return scan;
}

// The motion's figures are the motion's, not the looks': against a scan of
// every second, and a dip under the mask of 39.5 minutes that looks an hour
// apart step over.
TEST(Track, TheMotionAgainstAScanOfEverySecond) {
  struct Case {
    Site site;
    double node;
    double duration_s;
    double limit;
  };
  for (const Case& c :
       {Case{{48.1, 11.6, 520}, 19.2, 86400, 1.5}, Case{{-33.9, 18.4, 0}, 40, 86400, 4},
        Case{{51.5, -0.12, 0}, 64.5, 86400, 2}}) {
    const Observer observer(c.site);
    const std::function<Vector(Instant)> orbit = [&](Instant t) {
      return inclined_orbit(5, c.node, t);
    };
    // A mask 39.5 minutes of the track's lowest stretch above its least elevation.
    const auto fine = lookangle::sky::track(observer, orbit, kFrom, c.duration_s, 1);
    const auto lowest = std::min_element(
        fine.begin(), fine.end(),
        [](const TrackPoint& a, const TrackPoint& b) { return a.elevation < b.elevation; });
    ASSERT_GT(lowest - fine.begin(), 1185) << c.site.latitude;
    ASSERT_LT(fine.end() - lowest, static_cast<std::ptrdiff_t>(fine.size()) - 1185);
    const double mask = std::max((lowest - 1185)->elevation, (lowest + 1185)->elevation);
    const SecondScan scan = scan_each_second(observer, orbit, c.duration_s, c.limit, mask);
    const auto motion =
        lookangle::sky::follow_motion(observer, orbit, kFrom, c.duration_s, mask, nullptr, c.limit);
    const std::string where = std::to_string(c.site.latitude);
    EXPECT_NEAR(motion.mean_elevation, scan.mean_elevation, 1e-4) << where;
    EXPECT_NEAR(std::remainder(motion.mean_azimuth - scan.mean_azimuth, 360), 0, 1e-4) << where;
    EXPECT_NEAR(motion.greatest_offset, scan.greatest_offset, 1e-4) << where;
    ASSERT_TRUE(motion.beyond_s) << where;
    EXPECT_NEAR(*motion.beyond_s, scan.beyond_s, 2) << where;
    EXPECT_GT(scan.beyond_s, 0) << where;
    ASSERT_EQ(motion.below.size(), scan.below.size()) << where;
    ASSERT_FALSE(scan.below.empty()) << where;
    for (std::size_t i = 0; i < scan.below.size(); ++i) {
      EXPECT_NEAR(motion.below[i].from.unix_seconds - kFrom.unix_seconds, scan.below[i].first, 1.1)
          << where;
      EXPECT_NEAR(motion.below[i].to.unix_seconds - kFrom.unix_seconds, scan.below[i].second, 1.1)
          << where;
      EXPECT_EQ(motion.below[i].under, lookangle::sky::Below::mask);
    }
    // The stretch about the lowest look is the 39.5 minutes asked.
    const double low = static_cast<double>(lowest - fine.begin());
    EXPECT_TRUE(std::any_of(scan.below.begin(), scan.below.end(), [&](const auto& stretch) {
      return stretch.first <= low && low <= stretch.second &&
             std::fabs(stretch.second - stretch.first - 2370) <= 2;
    })) << where;
  }
  // The London case's dip, about 18 h, falls between looks an hour apart
  // from half past: they see none of it, the motion all of it.
  const Observer london({51.5, -0.12, 0});
  const std::function<Vector(Instant)> orbit = [](Instant t) { return inclined_orbit(5, 64.5, t); };
  const Instant half_past{kFrom.unix_seconds + 1800};
  const auto hourly = lookangle::sky::track(london, orbit, half_past, 84600, 3600);
  const auto fine = lookangle::sky::track(london, orbit, kFrom, 86400, 1);
  const auto lowest = std::min_element(
      fine.begin(), fine.end(),
      [](const TrackPoint& a, const TrackPoint& b) { return a.elevation < b.elevation; });
  const double mask = std::max((lowest - 1185)->elevation, (lowest + 1185)->elevation);
  const auto below = lookangle::sky::below_of(hourly, mask, nullptr);
  EXPECT_TRUE(std::none_of(below.begin(), below.end(),
                           [](lookangle::sky::Below b) { return b != lookangle::sky::Below::no; }));
  const auto motion =
      lookangle::sky::follow_motion(london, orbit, half_past, 84600, mask, nullptr, std::nullopt);
  ASSERT_EQ(motion.below.size(), 1U);
  EXPECT_NEAR(motion.below[0].to.unix_seconds - motion.below[0].from.unix_seconds, 2370, 3);
}
