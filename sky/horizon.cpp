#include "sky/horizon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <system_error>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace lookangle::sky {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A point's two fields, or what is wrong with the line (comment and the
// blanks about it already taken off, not empty).
struct Fields {
  std::string_view azimuth;
  std::string_view elevation;
  std::string wrong;
};

Fields fields_of(std::string_view line) {
  const auto field_end = [&](std::size_t from) {
    while (from < line.size() && !is_blank(line[from]) && line[from] != ',') {
      ++from;
    }
    return from;
  };
  const auto skip_blanks = [&](std::size_t from) {
    while (from < line.size() && is_blank(line[from])) {
      ++from;
    }
    return from;
  };
  Fields fields;
  std::size_t at = field_end(0);
  if (at == 0) {
    fields.wrong = "a comma before the azimuth";
    return fields;
  }
  fields.azimuth = line.substr(0, at);
  at = skip_blanks(at);
  bool comma = false;
  if (at < line.size() && line[at] == ',') {
    comma = true;
    at = skip_blanks(at + 1);
  }
  if (at == line.size()) {
    fields.wrong =
        comma ? "nothing after the comma" : "an azimuth alone: a point is AZIMUTH ELEVATION";
    return fields;
  }
  const std::size_t start = at;
  at = field_end(at);
  if (at == start) {
    fields.wrong = "two commas";
    return fields;
  }
  fields.elevation = line.substr(start, at - start);
  at = skip_blanks(at);
  if (at != line.size()) {
    fields.wrong = "more than AZIMUTH ELEVATION: " + quoted_field(line.substr(at));
  }
  return fields;
}

struct ReadPoint {
  HorizonPoint point;
  std::size_t line;
  bool full_turn;  // written as 360, read as 0
};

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

namespace {

// A line's point, what is wrong with it, or why its point refuses the file
// (one of the three); the line is not empty, its comment and outer blanks
// taken off.
struct LineReading {
  HorizonPoint point{};
  std::string wrong;
  std::string refusal;
  bool full_turn = false;  // the azimuth was 360
};

// A double in a message, in the fewest digits that give it back.
std::string number_text(double value) { return shortest_text(value); }

LineReading read_line(std::string_view line) {
  LineReading reading;
  const Fields fields = fields_of(line);
  if (!fields.wrong.empty()) {
    reading.wrong = fields.wrong;
    return reading;
  }
  const auto azimuth = read_decimal(fields.azimuth);
  const auto elevation = read_decimal(fields.elevation);
  if (!azimuth) {
    reading.wrong = "the azimuth " + quoted_field(fields.azimuth) + " is not a number";
  } else if (!elevation) {
    reading.wrong = "the elevation " + quoted_field(fields.elevation) + " is not a number";
  } else if (*azimuth < 0 || *azimuth > 360) {
    reading.refusal = "the azimuth " + number_text(*azimuth) + " is outside 0 to 360";
  } else if (*elevation < -10 || *elevation > 90) {
    reading.refusal = "the elevation " + number_text(*elevation) + " is outside -10 to 90";
  } else {
    reading.point = {*azimuth == 360 ? 0.0 : *azimuth, *elevation};
    reading.full_turn = *azimuth == 360;
  }
  return reading;
}

// Of the points read[first, end), at one azimuth and in the file's order,
// the first whose elevation is not the first one's; `end` when none.
std::size_t first_conflict(const std::vector<ReadPoint>& read, std::size_t first, std::size_t end) {
  std::size_t at = first + 1;
  while (at < end && read[at].point.elevation == read[first].point.elevation) {
    ++at;
  }
  return at;
}

// Why two lines' points at one azimuth refuse the file.
std::string conflict_text(const ReadPoint& earlier, const ReadPoint& later) {
  const auto azimuth = [](const ReadPoint& p) {
    return p.full_turn ? std::string("360") : number_text(p.point.azimuth);
  };
  return "azimuth " + azimuth(later) + " at elevation " + number_text(later.point.elevation) +
         ", where line " + std::to_string(earlier.line) + " gives " + azimuth(earlier) +
         (later.full_turn != earlier.full_turn ? " (the same azimuth)" : "") + " at " +
         number_text(earlier.point.elevation) + ": give each azimuth one elevation";
}

// The points by azimuth into `file`. Points at one azimuth (360 being 0)
// are one when they give one elevation, as a profile closed at 360 does;
// two elevations at one azimuth refuse the file, at the first line in the
// file that contradicts an earlier one.
void keep_distinct(std::vector<ReadPoint> read, HorizonFile& file) {
  // Stable: the points of one azimuth stay in the file's order.
  std::stable_sort(read.begin(), read.end(), [](const ReadPoint& a, const ReadPoint& b) {
    return a.point.azimuth < b.point.azimuth;
  });
  const ReadPoint* conflict = nullptr;
  const ReadPoint* earlier = nullptr;
  for (std::size_t i = 0; i < read.size();) {
    std::size_t end = i + 1;
    while (end < read.size() && read[end].point.azimuth == read[i].point.azimuth) {
      ++end;
    }
    const std::size_t at = first_conflict(read, i, end);
    if (at < end && (conflict == nullptr || read[at].line < conflict->line)) {
      conflict = &read[at];
      earlier = &read[i];
    }
    file.points.push_back(read[i].point);
    i = end;
  }
  if (conflict != nullptr) {
    file.refused = conflict_text(*earlier, *conflict);
    file.refused_line = conflict->line;
    file.points.clear();
  }
}

// The lines of a horizon file in turn. Bad lines before the first that
// reads as a point (within 64 KiB) are held back: a file that is no profile
// is refused as that alone.
class HorizonLines {
 public:
  HorizonLines(HorizonFile& file, const HorizonProblemSink& problem)
      : file_(file), problem_(problem) {}

  // Takes the line `number` (without its comment and outer blanks, not
  // empty), `offset` bytes into the file after it; false when that refuses
  // the file at once.
  bool take(std::size_t number, std::string_view line, std::uint64_t offset) {
    LineReading reading = read_line(line);
    if (!reading.wrong.empty()) {
      ++file_.bad_lines;
      if (point_seen_) {
        problem_(number, std::move(reading.wrong));
        return true;
      }
      held_.emplace_back(number, std::move(reading.wrong));
      if (offset <= SourceReader::kLongestLine) {
        return true;
      }
      file_.refused = "not a horizon profile: no AZIMUTH ELEVATION line in its first " +
                      std::to_string(SourceReader::kLongestLine) + " bytes";
      file_.refused_line = 0;
      return false;
    }
    if (!point_seen_) {
      point_seen_ = true;
      tell_held();
    }
    if (!reading.refusal.empty() && file_.refused.empty()) {
      file_.refused = reading.refusal;  // the first; the bad lines are still read
      file_.refused_line = number;
    } else if (reading.refusal.empty()) {
      read_.push_back({reading.point, number, reading.full_turn});
    }
    return true;
  }

  // After the last line: the held lines are told even so.
  void tell_held() {
    for (auto& [at, what] : held_) {
      problem_(at, std::move(what));
    }
    held_.clear();
  }

  std::vector<ReadPoint>& points() { return read_; }

 private:
  HorizonFile& file_;
  const HorizonProblemSink& problem_;
  std::vector<ReadPoint> read_;
  std::vector<std::pair<std::size_t, std::string>> held_;
  bool point_seen_ = false;
};

}  // namespace

HorizonFile read_horizon(const ByteSource& source, const HorizonProblemSink& problem) {
  HorizonFile file;
  SourceReader in(source);
  if (in.ahead(3) == "\xEF\xBB\xBF") {
    in.skip(3);
  }
  HorizonLines lines(file, problem);
  std::string_view text;
  for (;;) {
    const std::size_t number = in.line();
    const SourceReader::Result result = in.next_line(text);
    if (result == SourceReader::Result::end) {
      break;
    }
    if (result == SourceReader::Result::too_long) {
      file.refused = "the line is longer than " + std::to_string(SourceReader::kLongestLine) +
                     " bytes, which no line of a horizon profile is";
      file.refused_line = number;
      return file;
    }
    const std::string_view line = trimmed(text.substr(0, text.find('#')));
    if (!line.empty() && !lines.take(number, line, in.offset())) {
      return file;
    }
  }
  lines.tell_held();
  if (in.error() != 0) {
    file.read_error = in.error();
    file.refused = error_text(in.error());
    return file;
  }
  if (!file.refused.empty()) {
    return file;
  }
  keep_distinct(std::move(lines.points()), file);
  if (file.refused.empty() && file.points.size() < 2) {
    file.refused = "a horizon needs two points or more at distinct azimuths, and the file has " +
                   std::to_string(file.points.size());
    file.points.clear();
  }
  return file;
}

HorizonFile read_horizon(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string>> problems;
  HorizonFile file = read_horizon(text_source(text), [&](std::size_t line, std::string what) {
    problems.emplace_back(line, std::move(what));
  });
  file.problems = std::move(problems);
  return file;
}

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

  // Brent's step from `b` (the new estimate less b): inverse quadratic
  // interpolation through the three last points, or the secant through a
  // and b when c is a; nullopt when it cannot be taken.
  [[nodiscard]] static std::optional<double> interpolation(double a, double fa, double b, double fb,
                                                           double c, double fc) {
    const double ratio_ba = fb / fa;
    double p = 0;
    double q = 0;
    if (a == c) {
      p = (c - b) * ratio_ba;
      q = 1 - ratio_ba;
    } else {
      const double ratio_ac = fa / fc;
      const double ratio_bc = fb / fc;
      p = ratio_ba * ((c - b) * ratio_ac * (ratio_ac - ratio_bc) - (b - a) * (ratio_bc - 1));
      q = (ratio_ac - 1) * (ratio_bc - 1) * (ratio_ba - 1);
    }
    if (q == 0 || !std::isfinite(p / q)) {
      return std::nullopt;
    }
    return -p / q;
  }

  // The crossing between `left` and `right`, by Brent's method ("Algorithms
  // for Minimization without Derivatives", 1973, chapter 4: inverse quadratic
  // interpolation and secant steps kept inside the bracket, bisection when
  // they creep), the margin's sign taken as clear (≥ 0) or not. `b` is the
  // latest estimate, `c` the other end of the bracket.
  [[nodiscard]] Crossing crossing(const Place& left, const Place& right) const {
    double a = left.s;
    double fa = left.margin();
    double b = right.s;
    double fb = right.margin();
    double c = a;
    double fc = fa;
    double step = b - a;
    double previous_step = step;
    for (int i = 0; i < 200; ++i) {
      if ((fb >= 0) == (fc >= 0)) {
        c = a;
        fc = fa;
        step = b - a;
        previous_step = step;
      }
      if (std::fabs(fc) < std::fabs(fb)) {
        a = b;
        b = c;
        c = a;
        fa = fb;
        fb = fc;
        fc = fa;
      }
      const double tolerance =
          2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + kTolerance / 2;
      const double half = (c - b) / 2;
      if (std::fabs(half) <= tolerance) {
        break;
      }
      const auto interpolated =
          std::fabs(previous_step) >= tolerance && std::fabs(fa) > std::fabs(fb)
              ? interpolation(a, fa, b, fb, c, fc)
              : std::nullopt;
      // Taken when it goes toward c, falls well inside the bracket and is
      // less than half the step before the last; else bisection.
      if (interpolated && (*interpolated == 0 || (*interpolated > 0) == (half > 0)) &&
          2 * std::fabs(*interpolated) <
              std::fmin(3 * std::fabs(half) - tolerance, std::fabs(previous_step))) {
        previous_step = step;
        step = *interpolated;
      } else {
        step = half;
        previous_step = step;
      }
      a = b;
      fa = fb;
      b += std::fabs(step) > tolerance ? step : std::copysign(tolerance, half);
      fb = at(b).margin();
    }
    const double clear_end = fb >= 0 ? b : c;
    return {clear_end, !left.clear()};
  }

  const Observer& observer_;
  double mask_;
  const std::vector<HorizonPoint>& sorted_;
  double west_;
  std::vector<Crossing> crossings_;
};

}  // namespace

std::vector<Arc> visible_arcs(const Observer& observer, double mask_deg,
                              const std::vector<HorizonPoint>& sorted) {
  const auto arc = observer.visible_arc(mask_deg);
  if (!arc) {
    return {};
  }
  const double span = arc->whole ? 360 : full_turn(arc->east - arc->west);
  ArcSearch search(observer, mask_deg, sorted, arc->west);

  // The arc's ends, the meridian (the highest place) and, on the whole arc,
  // the meridian across the Earth (the lowest); pieces of 45° at most
  // between them, each on one side of the meridian.
  std::vector<double> marks{0, span};
  if (span > 0) {
    marks.push_back(std::fmin(span, full_turn(observer.site().longitude - arc->west)));
    if (arc->whole) {
      marks.push_back(full_turn(observer.site().longitude + 180 - arc->west));
    }
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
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

  const auto& crossings = search.crossings();
  if (crossings.empty()) {
    return places.front().clear() ? std::vector<Arc>{*arc} : std::vector<Arc>{};
  }
  const auto longitude = [&](double s) {
    if (s == 0) {
      return arc->west;
    }
    return s == span ? arc->east : normalise_longitude(arc->west + s);
  };
  std::vector<Arc> stretches;
  std::optional<double> start;
  if (places.front().clear()) {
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
  if (arc->whole && stretches.size() >= 2 && places.front().clear() && start) {
    stretches.back().east = stretches.front().east;
    stretches.erase(stretches.begin());
  }
  return stretches;
}

}  // namespace lookangle::sky
