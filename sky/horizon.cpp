#include "sky/horizon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <system_error>

#include "common/angle_unit.h"
#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "sky/solve.h"

namespace lookangle::sky {

namespace {

// The piece of the profile about `azimuth` (in [0, 360)): from (a0, e0) to
// (a1, e1), a1 > a0, a1 up to 360 more than the first point's azimuth
// across north, and `azimuth` itself on the same turn (a0 ≤ azimuth < a1).
struct Piece {
  double a0, e0, a1, e1;
  double azimuth;
};

// `sorted` has two points or more.
Piece piece_at(const std::vector<HorizonPoint>& sorted, double azimuth) {
  const auto next = std::upper_bound(
      sorted.begin(), sorted.end(), azimuth,
      [](double value, const HorizonPoint& point) { return value < point.azimuth; });
  if (next == sorted.begin() || next == sorted.end()) {
    const HorizonPoint& from = sorted.back();
    const HorizonPoint& to = sorted.front();
    return {from.azimuth, from.elevation, to.azimuth + 360, to.elevation,
            azimuth < from.azimuth ? azimuth + 360 : azimuth};
  }
  const HorizonPoint& from = *(next - 1);
  return {from.azimuth, from.elevation, next->azimuth, next->elevation, azimuth};
}

double slope_of(const Piece& piece) { return (piece.e1 - piece.e0) / (piece.a1 - piece.a0); }

Vector sum(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

double horizon_elevation(const std::vector<HorizonPoint>& sorted, double azimuth) {
  if (sorted.empty()) {
    return -90;
  }
  if (sorted.size() == 1) {
    return sorted.front().elevation;
  }
  const Piece piece = piece_at(sorted, full_turn(azimuth));
  return piece.e0 + (piece.e1 - piece.e0) * ((piece.azimuth - piece.a0) / (piece.a1 - piece.a0));
}

namespace {

// The search along the mask's arc. A place on it is s, degrees of satellite
// longitude east of the arc's west end; the margin there is the elevation
// less the level it must clear, the mask or the horizon above it. Inside the
// mask's arc the elevation is at least the mask: where the horizon is not
// above it the place clears, even at the arc's ends, where the elevation
// meets the mask to within its rounding.
//
// Two facts of the geometry carry the bounds. The elevation falls
// monotonically as the satellite leaves the observer's meridian, either way,
// so between two places on one side of it the elevation lies between theirs.
// And off the equator the azimuth turns monotonically along the arc, one
// satellite for each azimuth (the vertical plane at an azimuth meets the
// orbit's circle twice, once in front of the observer and once behind),
// the western half of the orbit at azimuths 180° to 360°, the eastern at 0°
// to 180°: between two places the azimuth stays between theirs, the short
// way round, and the horizon's points between them are found on the arc in
// closed form.
class ArcSearch {
 public:
  ArcSearch(const Observer& observer, double mask, const std::vector<HorizonPoint>& sorted,
            double west)
      : observer_(observer), mask_(mask), sorted_(sorted), west_(west) {}

  struct Place {
    double s;
    double elevation;
    double azimuth;
    double level;  // the mask or the horizon above it; at the zenith the mask
    bool masked;   // the level is the mask's
    [[nodiscard]] double margin() const {
      return masked ? std::fmax(0.0, elevation - level) : elevation - level;
    }
    [[nodiscard]] bool clear() const { return margin() >= 0; }
  };

  // Where the margin changes sign: `s` on the side that clears.
  struct Crossing {
    double s;
    bool rising;  // from hidden to clear, going east
  };

  [[nodiscard]] Place at(double s) const {
    const Look look = observer_.look_at(west_ + s);
    if (look.vertical != Vertical::no) {
      return {s, look.elevation, 0, mask_, true};
    }
    const double horizon = horizon_elevation(sorted_, look.azimuth);
    return {s, look.elevation, look.azimuth, std::fmax(mask_, horizon), horizon <= mask_};
  }

  // Appends the crossings between `left` and `right` (left.s < right.s, both
  // on one side of the meridian), west to east.
  void search(const Place& left, const Place& right, int depth) {
    const Between between = between_of(left, right);
    const double lowest = std::fmin(left.elevation, right.elevation);
    const double highest = std::fmax(left.elevation, right.elevation);
    if (between.highest_level <= mask_ || lowest - between.highest_level >= 0 ||
        highest - between.lowest_level < 0) {
      return;  // clear all along, or hidden all along
    }
    if (depth >= kDepth) {
      if (left.clear() != right.clear()) {
        crossings_.push_back(crossing(left, right));
      }
      return;
    }
    if (between.count > 0) {
      const std::size_t middle = (between.first + between.count / 2) % sorted_.size();
      const Place split = at(split_at(sorted_[middle].azimuth, left.s, right.s));
      search(left, split, depth + 1);
      search(split, right, depth + 1);
      return;
    }
    if (right.s - left.s > kSmoothStep) {
      const Place split = at((left.s + right.s) / 2);
      search(left, split, depth + 1);
      search(split, right, depth + 1);
      return;
    }
    if (left.clear() != right.clear()) {
      crossings_.push_back(crossing(left, right));
      return;
    }
    // The horizon a straight piece here: the margin is smooth, and it may
    // turn back and forth over zero between the ends only through a turning
    // point, where its rate (the elevation's less the piece's slope times
    // the azimuth's) changes sign.
    const double slope = sorted_.size() < 2 ? 0 : slope_of(piece_at(sorted_, between.middle));
    double a = left.s;
    double b = right.s;
    const double rate_a = rate(a, slope);
    const double rate_b = rate(b, slope);
    const bool turns = left.clear() ? (rate_a < 0 && rate_b > 0) : (rate_a > 0 && rate_b < 0);
    if (!turns) {
      return;
    }
    for (int i = 0; i < 60 && b - a > 1e-12; ++i) {
      const double s = (a + b) / 2;
      if ((rate(s, slope) > 0) == (rate_a > 0)) {
        a = s;
      } else {
        b = s;
      }
    }
    const Place turn = at((a + b) / 2);
    if (turn.clear() != left.clear()) {
      crossings_.push_back(crossing(left, turn));
      crossings_.push_back(crossing(turn, right));
    }
  }

  [[nodiscard]] const std::vector<Crossing>& crossings() const { return crossings_; }

 private:
  static constexpr int kDepth = 80;
  // The longest piece of the arc, in degrees of satellite longitude, over
  // which the margin is taken to turn at most once.
  static constexpr double kSmoothStep = 2;
  // Degrees of azimuth within which a horizon point counts as at a place
  // already evaluated.
  static constexpr double kAtPlace = 1e-9;
  // The width (degrees) to which a crossing is bracketed.
  static constexpr double kTolerance = 1e-10;

  // The azimuths swept from `left` to `right`, the short way: from `low`
  // over `width` degrees; the horizon's points strictly inside, `count` of
  // them in circular order from index `first`; the least and greatest level
  // to clear over the sweep; the sweep's middle azimuth.
  struct Between {
    std::size_t first = 0;
    std::size_t count = 0;
    double lowest_level;
    double highest_level;
    double middle;
  };

  [[nodiscard]] Between between_of(const Place& left, const Place& right) const {
    const double turn = normalise_longitude(right.azimuth - left.azimuth);
    const double low = turn >= 0 ? left.azimuth : right.azimuth;
    const double width = std::fabs(turn);
    Between between{0, 0, std::fmin(left.level, right.level), std::fmax(left.level, right.level),
                    full_turn(low + width / 2)};
    if (sorted_.size() < 2 || width <= 2 * kAtPlace) {
      return between;
    }
    const double start = full_turn(low + kAtPlace);
    const double stop = start + (width - 2 * kAtPlace);
    const auto by_azimuth = [](const HorizonPoint& point, double value) {
      return point.azimuth < value;
    };
    const auto begin = sorted_.begin();
    const auto first = std::upper_bound(
        begin, sorted_.end(), start,
        [](double value, const HorizonPoint& point) { return value < point.azimuth; });
    std::size_t count = 0;
    if (stop <= 360) {
      count = static_cast<std::size_t>(std::lower_bound(first, sorted_.end(), stop, by_azimuth) -
                                       first);
    } else {
      count = static_cast<std::size_t>(sorted_.end() - first) +
              static_cast<std::size_t>(
                  std::lower_bound(begin, sorted_.end(), stop - 360, by_azimuth) - begin);
    }
    between.first = static_cast<std::size_t>(first - begin) % sorted_.size();
    between.count = count;
    const std::size_t to_end = std::min(count, sorted_.size() - between.first);
    const auto take = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const double level = std::max(mask_, sorted_[i].elevation);
        between.lowest_level = std::min(between.lowest_level, level);
        between.highest_level = std::max(between.highest_level, level);
      }
    };
    take(between.first, between.first + to_end);
    take(0, count - to_end);
    return between;
  }

  // The place strictly between `left` and `right` where the satellite stands
  // at `azimuth`, from the plane of that azimuth: with m its normal
  // (cos a east − sin a north), the satellite S(λ) on the orbit of radius r
  // is in it where m·S = m·P, that is r |m_xy| cos(λ − atan2(m_y, m_x)) = m·P,
  // one root in front of the observer. The middle when that fails (on the
  // equator, where the plane may hold the whole orbit).
  [[nodiscard]] double split_at(double azimuth, double left, double right) const {
    const double a = azimuth * kRadian;
    const Vector m = std::cos(a) * observer_.east() - std::sin(a) * observer_.north();
    const Vector front = sum(std::sin(a) * observer_.east(), std::cos(a) * observer_.north());
    const double r = geostationary_radius();
    const double reach = r * std::hypot(m.x, m.y);
    const double c = reach > 1e-9 * r ? dot(m, observer_.position()) / reach : 2;
    if (std::fabs(c) <= 1) {
      const double base = std::atan2(m.y, m.x) / kRadian;
      const double spread = std::acos(c) / kRadian;
      for (const double longitude : {base + spread, base - spread}) {
        const Vector sight = geostationary_position(longitude) - observer_.position();
        const double s = full_turn(longitude - west_);
        if (dot(front, sight) > 0 && s > left && s < right) {
          return s;
        }
      }
    }
    return (left + right) / 2;
  }

  // The margin's rate at `s`, in degrees per degree of satellite longitude,
  // where the horizon rises `slope` degrees per degree of azimuth: the
  // elevation's and the azimuth's rates from the sight's and the orbit's
  // derivative. 0 at the zenith.
  [[nodiscard]] double rate(double s, double slope) const {
    const double longitude = west_ + s;
    const double lambda = longitude * kRadian;
    const double r = geostationary_radius();
    const Vector sight = geostationary_position(longitude) - observer_.position();
    const Vector turning{-r * std::sin(lambda), r * std::cos(lambda), 0};
    const double e = dot(sight, observer_.east());
    const double n = dot(sight, observer_.north());
    const double u = dot(sight, observer_.up());
    const double de = dot(turning, observer_.east());
    const double dn = dot(turning, observer_.north());
    const double du = dot(turning, observer_.up());
    const double level = e * e + n * n;
    if (level <= 1e-24 * dot(sight, sight)) {
      return 0;
    }
    const double flat = std::sqrt(level);
    const double azimuth_rate = (n * de - e * dn) / level;
    const double flat_rate = (e * de + n * dn) / flat;
    const double elevation_rate = (flat * du - u * flat_rate) / (level + u * u);
    return elevation_rate - slope * azimuth_rate;
  }

  // The crossing between `left` and `right`, the margin's sign taken as
  // clear (≥ 0) or not: the end of the last bracket that is clear.
  [[nodiscard]] Crossing crossing(const Place& left, const Place& right) const {
    const double clear_end =
        find_root([this](double s) { return at(s).margin(); }, left.s, right.s, left.margin(),
                  right.margin(), kTolerance, ExactZero::is_positive);
    return {clear_end, !left.clear()};
  }

  const Observer& observer_;
  double mask_;
  const std::vector<HorizonPoint>& sorted_;
  double west_;
  std::vector<Crossing> crossings_;
};

}  // namespace

namespace {

// Where the search over the arc `arc` (`span` degrees from its west end)
// looks first, in degrees from its west end: its ends, the meridian (the
// highest place) and, on the whole arc, the meridian across the Earth (the
// lowest), in order.
std::vector<double> marks_of(const Observer& observer, const Arc& arc, double span) {
  std::vector<double> marks{0, span};
  if (span > 0) {
    marks.push_back(std::fmin(span, full_turn(observer.site().longitude - arc.west)));
    if (arc.whole) {
      marks.push_back(full_turn(observer.site().longitude + 180 - arc.west));
    }
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  return marks;
}

// The stretches of `arc` clear of the horizon, from the crossings in order
// along it and whether its west end is clear.
std::vector<Arc> stretches_of(const std::vector<ArcSearch::Crossing>& crossings, bool west_clear,
                              const Arc& arc, double span) {
  const auto longitude = [&](double s) {
    if (s == 0) {
      return arc.west;
    }
    return s == span ? arc.east : normalise_longitude(arc.west + s);
  };
  std::vector<Arc> stretches;
  std::optional<double> start;
  if (west_clear) {
    start = 0.0;
  }
  for (const auto& crossing : crossings) {
    if (crossing.rising) {
      start = crossing.s;
    } else if (start) {
      stretches.push_back({longitude(*start), longitude(crossing.s), false});
      start.reset();
    }
  }
  if (start) {
    stretches.push_back({longitude(*start), longitude(span), false});
  }
  // On the whole arc its west and east ends are one place: a stretch through
  // it is one stretch.
  if (arc.whole && stretches.size() >= 2 && west_clear && start) {
    stretches.back().east = stretches.front().east;
    stretches.erase(stretches.begin());
  }
  return stretches;
}

}  // namespace

std::vector<Arc> visible_arcs(const Observer& observer, double mask_deg,
                              const std::vector<HorizonPoint>& sorted) {
  const auto arc = observer.visible_arc(mask_deg);
  if (!arc) {
    return {};
  }
  const double span = arc->whole ? 360 : full_turn(arc->east - arc->west);
  ArcSearch search(observer, mask_deg, sorted, arc->west);

  // Pieces of 45° at most between the marks, each on one side of the meridian.
  const std::vector<double> marks = marks_of(observer, *arc, span);
  std::vector<ArcSearch::Place> places{search.at(marks.front())};
  for (std::size_t i = 1; i < marks.size(); ++i) {
    const double from = marks[i - 1];
    const double length = marks[i] - from;
    const int pieces = static_cast<int>(std::ceil(length / 45));
    for (int k = 1; k < pieces; ++k) {
      places.push_back(search.at(from + length * k / pieces));
    }
    places.push_back(search.at(marks[i]));
  }
  for (std::size_t i = 1; i < places.size(); ++i) {
    search.search(places[i - 1], places[i], 0);
  }
  if (search.crossings().empty()) {
    return places.front().clear() ? std::vector<Arc>{*arc} : std::vector<Arc>{};
  }
  return stretches_of(search.crossings(), places.front().clear(), *arc, span);
}

}  // namespace lookangle::sky
