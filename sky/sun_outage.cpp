#include "sky/sun_outage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>

#include "common/angle_unit.h"
#include "sky/solve.h"
#include "sky/sun.h"

namespace lookangle::sky {

namespace {

// The bits of a double (std::bit_cast, which not every C++ library here has).
std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr double kHour = 3600;
// Every time found is refined to this (s): well inside the second asked for.
constexpr double kTimeTolerance = 1e-3;
// The instant of a least (s): golden-section search pays six evaluations for
// each tenfold, and the least is flat there.
constexpr double kLeastTolerance = 1e-2;
// The daily passages only centre and bound the searches (s).
constexpr double kPassageTolerance = 1;
// The Sun's turn about the Earth's axis relative to the Earth, degrees a
// second: a solar day for the circle.
constexpr double kSolarRate = 360 / kSecondsPerDay;

// The Sun and the satellite seen from the site at one instant: sight lines, km.
struct Sights {
  Vector sun;
  Vector satellite;
};

// Bounds on how fast the sight lines turn, degrees a second; their sum
// bounds how fast the separation changes, the angle between two directions
// moving by at most the angles the two turn through. In the Earth-fixed
// frame the Sun's direction from the Earth's centre turns about the axis at
// the Earth's rate less the Sun's in right ascension (360.986° − at least
// 0.9° a day), times cos δ, and by under 0.4° a day in declination: under
// 15.004° an hour. From the site the sight line turns faster by at most the
// ratio of the Sun's distance from the Earth's centre to its distance from
// the site, under 1 + 5e-5: so under 15.005° an hour, here 15.05°. The
// satellite by the contract moves under a third as fast; its sight line is
// taken to turn (and so its elevation to change) under 15.1° an hour.
constexpr double kSunSightRate = 15.05 / kHour;
constexpr double kSatelliteRate = 15.1 / kHour;

// A daily passage (of `OutageFinder::passage`) and the sights at the last
// instant its iteration evaluated, `gap` seconds from `when`: under
// kPassageTolerance when the iteration settled, infinite when it did not.
struct Passage {
  double when;
  Sights last;
  double gap;
};

// The outages of one satellite from one site: what stays the same over the
// days searched.
class OutageFinder {
 public:
  OutageFinder(const Observer& site, const std::function<Vector(Instant)>& satellite, double angle,
               const SunTable& sun)
      : site_(site),
        satellite_(satellite),
        sun_(sun),
        angle_(angle),
        sun_elevation_rate_((15.05 * std::cos(site.site().latitude * kRadian) + 0.05) / kHour),
        clear_cosine_(cosine_of(threshold() + kMargin)),
        near_cosine_(cosine_of(threshold() - kMargin)) {}

  [[nodiscard]] Sights sights(double t) const {
    return {sun_.position(Instant{t}) - site_.position(),
            satellite_(Instant{t}) - site_.position()};
  }

  [[nodiscard]] double separation(double t) const {
    const Sights s = sights(t);
    return angle_between(s.sun, s.satellite);
  }

  // sights(t) and separation(t) for the searches of an outage's ends, which
  // come back to some of their instants: the stretches above the horizon
  // begin and end at the roots they found, and two days searched in a row
  // share the halfway passage between them. The same instant gives the same
  // sights, kept from the first time.
  [[nodiscard]] Sights recalled_sights(double t) const {
    Remembered& slot = recent_.at(slot_of(t));
    if (slot.when != t) {
      slot = {t, sights(t)};
    }
    return slot.sights;
  }

  [[nodiscard]] double recalled_separation(double t) const {
    const Sights s = recalled_sights(t);
    return angle_between(s.sun, s.satellite);
  }

  // The instant nearest `guess` (within half a day) at which the Sun's
  // direction stands `offset` degrees east of the satellite's about the
  // Earth's axis; 0 is the Sun's daily passage by the satellite, when their
  // separation is least, 180 halfway to the next, when it is greatest. The
  // Sun's direction turns west at close to kSolarRate.
  [[nodiscard]] Passage passage(double guess, double offset) const {
    double t = guess;
    Sights s{};
    for (int i = 0; i < 12; ++i) {
      s = sights(t);
      const double east = std::atan2(s.sun.y, s.sun.x) - satellite_longitude(s.satellite);
      const double step = normalise_longitude(east / kRadian - offset) / kSolarRate;
      t += step;
      if (std::fabs(step) < kPassageTolerance) {
        return {t, s, std::fabs(step)};
      }
    }
    return {t, s, std::numeric_limits<double>::infinity()};
  }

  // Whether the day of the passage `transit` (offset 0) may hold an outage:
  // whether the separation at the passage, `at_transit`, has
  // at_transit − angle ≤ 0.25 at_transit + 0.1. The day's least is at most a
  // little below the separation at the passage (an inclined satellite moving
  // across the Sun's path lowers it by a few per cent): a day well clear of
  // the angle holds no outage.
  //
  // The answer only chooses the days searched, yet it must be the one the
  // separation at `transit.when` gives: the days searched share their
  // bounds, and the times found depend on them. The passage's last sights,
  // `transit.gap` seconds from it, give that separation to within
  // (kSunSightRate + kSatelliteRate) gap, under 0.0084° for a gap under
  // 1 s, and decide wherever the separation there is farther than kMargin
  // from the threshold (most days, by degrees); nearer than that, or after
  // an iteration that did not settle, the Sun is found at the passage.
  //
  // The last sights decide by the cosine of their separation, which falls
  // as the angle grows over 0° to 180°, against the cosines of the
  // threshold less and plus kMargin: no arc tangent on a clear day. The
  // cosines' rounding (some 1e-12° of angle at the smallest separations)
  // moves only which separations within that of the bounds decide here,
  // and any that does decides as the Sun at the passage would, being
  // farther than kMargin less the bound above from the threshold.
  [[nodiscard]] bool may_hold_outage(const Passage& transit) const {
    const auto holds = [&](double at_transit) {
      return at_transit - angle_ <= 0.25 * at_transit + 0.1;
    };
    if (transit.gap < kPassageTolerance) {
      const Vector& sun = transit.last.sun;
      const Vector& satellite = transit.last.satellite;
      const double cosine =
          dot(sun, satellite) / std::sqrt(dot(sun, sun) * dot(satellite, satellite));
      if (cosine < clear_cosine_) {
        return false;
      }
      if (cosine > near_cosine_) {
        return true;
      }
    }
    return holds(separation(transit.when));
  }

  // The stretches of [a, b] in which both the Sun and the satellite are above
  // the horizon. Steps are as long as neither elevation can change sign
  // within them (the Sun's elevation changes by at most 15.05° cos φ an hour
  // with the Earth's turn, and 0.02° with its declination; the satellite's,
  // by the contract, less than 15.1°), each change of sign then found by
  // find_root.
  void add_risen(double a, double b, std::vector<std::pair<double, double>>& stretches) const {
    const auto elevations = [&](double t) {
      const Sights s = recalled_sights(t);
      return std::array<double, 2>{site_.elevation_of(s.sun), site_.elevation_of(s.satellite)};
    };
    const auto clearance = [&](double t) {
      const std::array<double, 2> e = elevations(t);
      return std::min(e[0], e[1]);
    };
    double t = a;
    std::array<double, 2> e = elevations(t);
    bool up = std::min(e[0], e[1]) > 0;
    double start = a;
    while (t < b) {
      constexpr double kShortestStep = 1;  // s
      const double step = std::max(
          std::min(std::fabs(e[0]) / sun_elevation_rate_, std::fabs(e[1]) / kSatelliteRate),
          kShortestStep);
      const double next = std::min(t + step, b);
      const std::array<double, 2> e_next = elevations(next);
      if ((std::min(e_next[0], e_next[1]) > 0) != up) {
        const double zero =
            find_root(clearance, t, next, std::min(e[0], e[1]), std::min(e_next[0], e_next[1]),
                      kTimeTolerance, ExactZero::is_root);
        if (up) {
          stretches.emplace_back(start, zero);
        } else {
          start = zero;
        }
        up = !up;
      }
      t = next;
      e = e_next;
    }
    if (up) {
      stretches.emplace_back(start, b);
    }
  }

  [[nodiscard]] double angle() const { return angle_; }

 private:
  // Degrees: over ten times the bound, which also leaves room for the
  // rounding of `holds` and `threshold` (some 1e-14°) and for a satellite
  // many times faster than its contract; the days this leaves to the Sun
  // at the passage are about two a year.
  static constexpr double kMargin = 0.1;
  static_assert(kMargin > 10 * (kSunSightRate + kSatelliteRate) * kPassageTolerance);

  // The separation at which may_hold_outage's `holds` turns, degrees:
  // 0.75 x = angle + 0.1.
  [[nodiscard]] double threshold() const { return (angle_ + 0.1) / 0.75; }
  // The cosine of `degrees`, for a comparison with the cosine of a
  // separation: below any cosine beyond 180°, above any below 0°.
  static double cosine_of(double degrees) {
    if (degrees >= 180) {
      return -2;
    }
    return degrees <= 0 ? 2 : std::cos(degrees * kRadian);
  }

  // The longitude of the satellite's sight line about the Earth's axis,
  // radians, std::atan2(sight.y, sight.x): found again only when the line
  // moves. A stationary satellite's stays the same, and so, to the bit,
  // does its longitude.
  [[nodiscard]] double satellite_longitude(const Vector& sight) const {
    const auto x = bits_of(sight.x);
    const auto y = bits_of(sight.y);
    if (x != longitude_x_ || y != longitude_y_) {
      longitude_x_ = x;
      longitude_y_ = y;
      longitude_ = std::atan2(sight.y, sight.x);
    }
    return longitude_;
  }

  // The sights recalled_sights found lately, one slot an instant by a hash
  // of its bits (a new instant takes its slot over).
  struct Remembered {
    double when = std::numeric_limits<double>::quiet_NaN();  // never equal: an empty slot
    Sights sights;
  };
  static constexpr int kRememberedBits = 6;

  static std::size_t slot_of(double t) {
    const auto bits = bits_of(t);
    // Fibonacci hashing: the high bits of the product mix all of t's.
    return static_cast<std::size_t>(((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15U) >>
                                    (64 - kRememberedBits));
  }

  const Observer& site_;
  const std::function<Vector(Instant)>& satellite_;
  const SunTable& sun_;
  double angle_;
  double sun_elevation_rate_;  // degrees a second, at most
  double clear_cosine_;        // of the threshold plus kMargin
  double near_cosine_;         // of the threshold less kMargin
  mutable std::array<Remembered, std::size_t{1} << kRememberedBits> recent_{};
  // The satellite's sight line (its x and y, bit for bit) that longitude_
  // is of; at first (+0, +0), whose atan2 is +0.
  mutable std::uint64_t longitude_x_ = 0;
  mutable std::uint64_t longitude_y_ = 0;
  mutable double longitude_ = 0;
};

// The daily passages found so far, for the guesses of the next ones. The
// passage drifts through the year by the equation of time (up to 30 s a
// day) and the satellite's motion, smoothly: the last three, their second
// difference carried on a day, foretell the next to some 0.05 s, and one
// evaluation of the Sun corrects it to well within kPassageTolerance, where
// a guess a day on from the last takes two or three.
class DailyPassages {
 public:
  void add(double when) {
    latest_[2] = latest_[1];
    latest_[1] = latest_[0];
    latest_[0] = when;
    known_ = std::min(known_ + 1, 3);
  }

  // The next passage (offset 0) foretold: within an hour of a day after
  // the latest, wherever the passages before it were, so that it is that
  // day's passage that the search from it finds.
  [[nodiscard]] double next() const {
    double day = kSecondsPerDay;
    if (known_ >= 2) {
      day = latest_[0] - latest_[1];
    }
    if (known_ >= 3) {
      day += (latest_[0] - latest_[1]) - (latest_[1] - latest_[2]);
    }
    return latest_[0] + std::clamp(day, kSecondsPerDay - kHour, kSecondsPerDay + kHour);
  }

  // The halfway passages (offset 180) before and after the latest foretold:
  // midway between it and the passage before it, or after it.
  [[nodiscard]] double halfway_before() const {
    return known_ >= 2 ? latest_[0] + (latest_[1] - latest_[0]) / 2
                       : latest_[0] - kSecondsPerDay / 2;
  }
  [[nodiscard]] double halfway_after() const { return latest_[0] + (next() - latest_[0]) / 2; }

 private:
  std::array<double, 3> latest_{};  // the latest passage first (s)
  int known_ = 0;
};

// The outages around one daily passage: the separation is least near the
// passage `transit` and grows toward the passages halfway to the days before
// and after (`left`, `right`). Appends the stretches within [from, to].
void add_day(const OutageFinder& search, double transit, double left, double right, double from,
             double to, std::vector<Outage>& outages) {
  const auto separation = [&](double t) { return search.separation(t); };
  // The least is within seconds of the passage for a stationary satellite
  // and within minutes for an inclined one; should it come out at an end of
  // the two hours either side, it is looked for over the whole day.
  constexpr double kReach = 2 * kHour;
  const double near_left = std::max(left, transit - kReach);
  const double near_right = std::min(right, transit + kReach);
  const double angle = search.angle();
  // Most days searched hold no outage, and their search ends as soon as that
  // is sure: once the least so far, less the most the separation can fall
  // across the bracket left ((kSunSightRate + kSatelliteRate) a second), is
  // still above the angle, with some room for rounding. The bracket is then
  // also a second clear of both ends, so that the search would not have gone
  // on over the whole day: what it would have found lies within the bracket.
  const auto no_outage = [&](double a, double b, double least) {
    constexpr double kRounding = 1e-9;  // degrees
    return least - (kSunSightRate + kSatelliteRate) * (b - a) > angle + kRounding &&
           a - near_left >= 1 && near_right - b >= 1;
  };
  const auto near =
      find_least_unless(separation, near_left, near_right, kLeastTolerance, no_outage);
  if (!near) {
    return;
  }
  auto [least, least_separation] = *near;
  if ((least - near_left < 1 && near_left > left) ||
      (near_right - least < 1 && near_right < right)) {
    std::tie(least, least_separation) = find_least(separation, left, right, kLeastTolerance);
  }
  if (least_separation > angle) {
    return;
  }
  const auto excess = [&](double t) { return search.recalled_separation(t) - angle; };
  const double left_excess = excess(left);
  const double start = left_excess <= 0
                           ? left
                           : find_root(excess, left, least, left_excess, least_separation - angle,
                                       kTimeTolerance, ExactZero::is_root);
  const double right_excess = excess(right);
  const double end = right_excess <= 0
                         ? right
                         : find_root(excess, least, right, least_separation - angle, right_excess,
                                     kTimeTolerance, ExactZero::is_root);

  std::vector<std::pair<double, double>> stretches;
  search.add_risen(std::max(start, from), std::min(end, to), stretches);
  for (const auto& [a, b] : stretches) {
    if (!(a < b)) {
      continue;
    }
    // The separation falls to `least` and rises after it: within a stretch
    // it is least at the instant of the stretch nearest `least`.
    const double peak = std::clamp(least, a, b);
    const double at_peak = peak == least ? least_separation : search.recalled_separation(peak);
    outages.push_back({Instant{a}, Instant{peak}, Instant{b}, at_peak});
  }
}

}  // namespace

std::vector<Outage> find_outages(const Observer& site,
                                 const std::function<Vector(Instant)>& satellite_position,
                                 Instant from, double days, double outage_angle_deg) {
  return find_outages(site, satellite_position, from, days, outage_angle_deg, SunTable{});
}

std::vector<Outage> find_outages(const Observer& site,
                                 const std::function<Vector(Instant)>& satellite_position,
                                 Instant from, double days, double outage_angle_deg,
                                 const SunTable& sun) {
  std::vector<Outage> outages;
  if (!(days > 0) || !(outage_angle_deg > 0)) {
    return outages;
  }
  const OutageFinder search(site, satellite_position, outage_angle_deg, sun);
  const double begin = from.unix_seconds;
  const double end = begin + days * kSecondsPerDay;
  constexpr double kHalfDay = kSecondsPerDay / 2;

  // Each passage's day reaches about half a day either side: begin with the
  // passage whose day may hold `begin`, end with the one whose day may hold `end`.
  Passage transit = search.passage(begin - kHalfDay, 0);
  DailyPassages passages;
  passages.add(transit.when);
  // The halfway passage after the previous day's, when it was worked out:
  // the same instant bounds both days, so that an outage lasting across it
  // joins up exactly.
  double shared_left = std::numeric_limits<double>::quiet_NaN();
  while (transit.when - kHalfDay <= end + kHour) {
    if (search.may_hold_outage(transit)) {
      const double left = std::isnan(shared_left)
                              ? search.passage(passages.halfway_before(), 180).when
                              : shared_left;
      const double right = search.passage(passages.halfway_after(), 180).when;
      add_day(search, transit.when, left, right, begin, end, outages);
      shared_left = right;
    } else {
      shared_left = std::numeric_limits<double>::quiet_NaN();
    }
    transit = search.passage(passages.next(), 0);
    passages.add(transit.when);
  }

  // Stretches that meet end to end (a Sun inside the angle all day and night
  // long, as in a polar summer with a wide beam) are one outage.
  std::vector<Outage> joined;
  for (const Outage& o : outages) {
    if (!joined.empty() && joined.back().end.unix_seconds == o.start.unix_seconds) {
      Outage& last = joined.back();
      last.end = o.end;
      if (o.least_separation < last.least_separation) {
        last.peak = o.peak;
        last.least_separation = o.least_separation;
      }
    } else {
      joined.push_back(o);
    }
  }
  return joined;
}

namespace {

// `begin`, the instants strictly between `begin` and `end` (one day apart,
// s) where `f` turns (a sinusoid of the hour angle, turning twice a day)
// and `end`, in order. Samples an hour apart, one beyond each end: a
// turning point shows as a sample not exceeded (or not undercut) by either
// neighbour, and lies between those neighbours, the turning points being
// half a day apart.
template <typename F>
std::vector<double> turns_within(const F& f, double begin, double end) {
  constexpr int kSamples = 27;
  std::array<double, kSamples> times{};
  std::array<double, kSamples> values{};
  for (int i = 0; i < kSamples; ++i) {
    times.at(i) = begin + (i - 1) * kHour;
    values.at(i) = f(times.at(i));
  }
  std::vector<double> bounds{begin};
  for (int i = 1; i + 1 < kSamples; ++i) {
    const double here = values.at(i);
    const bool highest = here >= values.at(i - 1) && here > values.at(i + 1);
    const bool lowest = here <= values.at(i - 1) && here < values.at(i + 1);
    if (!highest && !lowest) {
      continue;
    }
    const double sign = highest ? -1 : 1;
    const auto signed_f = [&](double t) { return sign * f(t); };
    const double turn =
        find_least(signed_f, times.at(i - 1), times.at(i + 1), kLeastTolerance).first;
    if (turn > begin && turn < end) {
      bounds.push_back(turn);
    }
  }
  bounds.push_back(end);
  std::sort(bounds.begin(), bounds.end());
  return bounds;
}

}  // namespace

std::vector<BearingInstant> sun_bearing_instants(const Observer& site, double target_azimuth_deg,
                                                 Instant day_start) {
  // The Sun has the target azimuth where its direction has no component
  // across the vertical plane of that azimuth and a positive one along it.
  // The component across is smooth (no wrap at north, none at the zenith)
  // and, as the Sun runs its daily circle, a sinusoid of the hour angle:
  // one rise and one fall a day, so at most one zero on each stretch between
  // its turning points.
  const double sin_azimuth = std::sin(target_azimuth_deg * kRadian);
  const double cos_azimuth = std::cos(target_azimuth_deg * kRadian);
  const auto sight = [&](double t) { return sun_position(Instant{t}) - site.position(); };
  // The sight's components along the target azimuth and across it (to the
  // right), as fractions of its length.
  const auto along_of = [&](const Vector& s) {
    return (sin_azimuth * dot(s, site.east()) + cos_azimuth * dot(s, site.north())) / norm(s);
  };
  const auto across_of = [&](double t) {
    const Vector s = sight(t);
    return (cos_azimuth * dot(s, site.east()) - sin_azimuth * dot(s, site.north())) / norm(s);
  };

  const double begin = day_start.unix_seconds;
  const double end = begin + kSecondsPerDay;
  const std::vector<double> bounds = turns_within(across_of, begin, end);

  std::vector<BearingInstant> instants;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const double a = bounds[i];
    const double b = bounds[i + 1];
    const double fa = across_of(a);
    const double fb = across_of(b);
    if ((fa > 0) == (fb > 0) && fa != 0) {
      continue;
    }
    const double t = find_root(across_of, a, b, fa, fb, kTimeTolerance, ExactZero::is_root);
    if (t >= end || along_of(sight(t)) <= 0) {
      continue;
    }
    if (!instants.empty() && t - instants.back().when.unix_seconds < kTimeTolerance) {
      continue;  // a zero on a bound between two stretches, found from both
    }
    instants.push_back({Instant{t}, sun_look(site, Instant{t}).elevation});
  }
  return instants;
}

}  // namespace lookangle::sky
