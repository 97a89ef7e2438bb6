#include "dishpoint/out/sky_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed.h"
#include "common/utf8.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/svg.h"
#include "sky/sun.h"

namespace lookangle::dish {

namespace {

// The page and the plot in SVG units: azimuth across the plot (0° to 360°),
// elevation up (0° to 90°). The plot is laid out for a header of the site's
// line and one line of the look (its last baseline at kSubtitleY); a title
// or a longer look moves everything below the header down, and the legend's
// rows and the key of --list make the page as tall as they need.
constexpr double kWidth = 600;
constexpr double kLeft = 56;
constexpr double kRight = 580;
constexpr double kTop = 60;
constexpr double kBottom = 316;
constexpr double kMiddle = (kLeft + kRight) / 2;
constexpr double kMargin = 10;  // no text comes nearer the page's edges
constexpr double kFirstBaseline = 22;
constexpr double kSubtitleY = 42;
constexpr double kTickLabelGap = 16;  // below the plot, to the baseline of the azimuth labels
constexpr double kAxisTitleGap = 34;  // below the plot, to the azimuth axis title
constexpr double kLegendY = 376;      // the first row's baseline
constexpr double kLegendRow = 20;     // from one row's baseline to the next
constexpr double kLegendSample = 24;  // the sample's width and its gap before the words
constexpr double kLegendGap = 18;     // between entries
constexpr double kPageEnd = 24;       // below the last baseline
constexpr double kKeyRow = 16;        // between the key's lines
// Text sizes. Shown 400 px wide the page is scaled by 400/600, and 12
// units become 8 px, the least a screen's text stays legible at.
constexpr double kFontSize = 12;
constexpr double kHeadingSize = 14;
constexpr double kTitleSize = 16;
constexpr double kBold = 1.12;       // bold text is this much wider
constexpr double kLabelGap = 4;      // from the chosen satellite's halo to its label
constexpr double kListLabelGap = 6;  // from a mark's centre in --list to its label
constexpr int kElevationTick = 15;   // degrees
constexpr int kAzimuthTick = 30;     // degrees
constexpr double kArcStep = 0.5;     // degrees of satellite longitude between points

constexpr std::string_view kArcColour = "#1f5fbf";
constexpr std::string_view kMaskColour = "#cc6600";
constexpr std::string_view kSatelliteColour = "#d62728";
constexpr std::string_view kListColour = "#555555";
constexpr std::string_view kSunColour = "#e8a100";
constexpr double kListDotRadius = 3.5;
constexpr double kSunPathStep = 300;  // seconds between the points of the Sun's path
constexpr std::string_view kGroundColour = "#8c7b5a";
constexpr std::string_view kObstacleColour = "#5a4a2a";
constexpr std::string_view kTrackColour = "#7b1fa2";
constexpr double kObstacleWidth = 4;                 // SVG units
constexpr std::string_view kAlsoColour = "#2ca02c";  // the satellites of --also

class Plot {
 public:
  // North at both edges for a site north of the equator, in the middle south of it.
  explicit Plot(double latitude) : start_(latitude >= 0 ? 0 : 180) {}

  [[nodiscard]] double start() const { return start_; }
  [[nodiscard]] double x(double azimuth) const {
    return kLeft + sky::full_turn(azimuth - start_) * (kRight - kLeft) / 360;
  }
  [[nodiscard]] static double y(double elevation) {
    return kBottom - elevation * (kBottom - kTop) / 90;
  }

 private:
  double start_;
};

void grid(std::string& svg, const Plot& plot) {
  for (int elevation = 0; elevation <= 90; elevation += kElevationTick) {
    const double y = Plot::y(elevation);
    line(svg, kLeft, y, kRight, y, R"(stroke="#dddddd")");
    text(svg, kLeft - 6, y + 4, "end", std::to_string(elevation));
  }
  const int steps = 360 / kAzimuthTick;
  for (int step = 0; step <= steps; ++step) {
    const int shown = (static_cast<int>(plot.start()) + step * kAzimuthTick) % 360;
    const double x = kLeft + step * (kRight - kLeft) / steps;
    line(svg, x, kBottom, x, kTop, R"(stroke="#eeeeee")");
    text(svg, x, kBottom + kTickLabelGap, "middle",
         shown % 90 == 0 ? std::string(1, "NESW"[shown / 90]) : std::to_string(shown));
  }
  line(svg, kLeft, kBottom, kRight, kBottom, R"(stroke="black" stroke-width="1.5")");
  text(svg, kMiddle, kBottom + kAxisTitleGap, "middle",
       "Azimuth (degrees clockwise from true north)");
  const double middle = (kTop + kBottom) / 2;
  text(svg, 18, middle, "middle", "Elevation (degrees)",
       "transform=\"rotate(-90 18 " + number(middle) + ")\"");
}

// The arc above the horizon, from its western to its eastern end in 0.5°
// steps. Returns whether any of it is drawn.
bool arc(std::string& svg, const Plot& plot, const sky::Observer& observer) {
  const auto horizon = observer.visible_arc(0);
  if (!horizon) {
    return false;
  }
  double east = horizon->east;
  if (east <= horizon->west) {
    east += 360;
  }
  const int steps = static_cast<int>(std::ceil((east - horizon->west) / kArcStep));
  std::string points;
  for (int i = 0; i <= steps; ++i) {
    const sky::Look look = observer.look_at(std::fmin(horizon->west + i * kArcStep, east));
    if (i > 0) {
      points += ' ';
    }
    points += number(plot.x(look.azimuth));
    points += ',';
    points += number(Plot::y(std::fmax(look.elevation, 0)));
  }
  svg += "<polyline fill=\"none\" " + colour("stroke", kArcColour) +
         R"( stroke-width="2" points=")" + points + "\"/>\n";
  return true;
}

// A box of text or of a mark on the page.
struct Box {
  double x0, y0, x1, y1;

  [[nodiscard]] bool meets(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
};

// The box of one line of text of `size` starting at x, on baseline y.
Box text_box(double x, double baseline, std::string_view words, double size) {
  return {x, baseline - 0.8 * size, x + text_width(words, size), baseline + 0.25 * size};
}

// Boxes on the page, each kept in the cells of a grid over the plot that
// it covers (one beyond the plot in the cells at its edge), so that a
// question asks only the boxes near it: the chart's cost grows with the
// marks and labels, not with their square.
class BoxGrid {
 public:
  void add(const Box& box) {
    const std::size_t index = boxes_.size();
    boxes_.push_back(box);
    static_cast<void>(for_cells(box, [this, index](std::size_t cell) {
      cells_[cell].push_back(index);
      return false;
    }));
  }
  [[nodiscard]] bool meets(const Box& box) const {
    return for_cells(box, [this, &box](std::size_t cell) {
      return std::any_of(cells_[cell].begin(), cells_[cell].end(),
                         [this, &box](std::size_t index) { return box.meets(boxes_[index]); });
    });
  }

 private:
  static constexpr double kCell = 16;  // page units: about a line of text
  static constexpr std::size_t kColumns = static_cast<std::size_t>((kRight - kLeft) / kCell) + 2;
  static constexpr std::size_t kRows = static_cast<std::size_t>((kBottom - kTop) / kCell) + 2;

  // The cell of a coordinate `offset` page units from the plot's edge, of
  // `count`; one outside (or not a number) in the nearest edge's.
  static std::size_t cell_of(double offset, std::size_t count) {
    const double cell = offset / kCell;
    if (!(cell > 0)) {
      return 0;
    }
    return cell >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(cell);
  }

  // Calls `visit` with each cell `box` covers, until it returns true.
  template <typename Visit>
  [[nodiscard]] bool for_cells(const Box& box, Visit visit) const {
    const std::size_t c0 = cell_of(box.x0 - kLeft, kColumns);
    const std::size_t c1 = cell_of(box.x1 - kLeft, kColumns);
    const std::size_t r0 = cell_of(box.y0 - kTop, kRows);
    const std::size_t r1 = cell_of(box.y1 - kTop, kRows);
    for (std::size_t row = r0; row <= r1; ++row) {
      for (std::size_t column = c0; column <= c1; ++column) {
        if (visit(row * kColumns + column)) {
          return true;
        }
      }
    }
    return false;
  }

  std::vector<Box> boxes_;
  std::vector<std::vector<std::size_t>> cells_ =
      std::vector<std::vector<std::size_t>>(kColumns * kRows);
};

// The labels and marks placed so far, as boxes, so that no label covers
// another label or a mark.
class Labels {
 public:
  void mark(double x, double y, double radius) {
    boxes_.add({x - radius, y - radius, x + radius, y + radius});
  }

  // Places `words` near the mark at (x, y), `gap` from its centre: above
  // it, below it, to its right or its left; with `far`, at its corners too
  // and then further out in rings, joined to the mark by a thin line.
  // Always inside the plot. Returns false when no place is free.
  bool place(std::string& svg, double x, double y, double gap, const std::string& words,
             std::string_view extra, bool far) {
    // Bold text measured as wider text of the same height.
    const double measure =
        extra.find("bold") == std::string_view::npos ? kFontSize : kFontSize * kBold;
    const double width = text_width(words, measure);
    const int rings = far ? 12 : 1;
    for (int ring = 0; ring < rings; ++ring) {
      const double reach = gap + ring * kFontSize;
      // Left edges and baselines: above, below, right, left, and the corners.
      const std::array<std::pair<double, double>, 8> spots{{
          {x - width / 2, y - reach - 0.25 * kFontSize},
          {x - width / 2, y + reach + 0.8 * kFontSize},
          {x + reach, y + 0.35 * kFontSize},
          {x - reach - width, y + 0.35 * kFontSize},
          {x + reach * 0.7, y - reach * 0.7},
          {x - reach * 0.7 - width, y - reach * 0.7},
          {x + reach * 0.7, y + reach * 0.7 + 0.8 * kFontSize},
          {x - reach * 0.7 - width, y + reach * 0.7 + 0.8 * kFontSize},
      }};
      for (std::size_t spot = 0; spot < (far ? spots.size() : 4); ++spot) {
        const double baseline = spots[spot].second;
        const double x0 = std::clamp(spots[spot].first, kLeft + 1, kRight - 1 - width);
        Box box = text_box(x0, baseline, words, kFontSize);
        box.x1 = x0 + width;
        if (box.y0 < kTop || box.y1 > kBottom) {
          continue;
        }
        if (boxes_.meets(box)) {
          continue;
        }
        boxes_.add(box);
        if (ring > 1) {
          // The line from the mark to the nearest point of the label's box.
          line(svg, x, y, std::clamp(x, box.x0, box.x1), std::clamp(y, box.y0, box.y1),
               R"(stroke="#999999" stroke-width="0.75")");
        }
        text(svg, x0, baseline, "start", words, extra);
        return true;
      }
    }
    return false;
  }

 private:
  BoxGrid boxes_;
};

// The lines above the plot: the title, the site, the look; each wrapped to
// the page. Returns how far they push the plot down from its place.
double header(std::string& svg, std::string_view title, const sky::Site& site,
              std::string_view subtitle) {
  struct Line {
    std::string words;
    double size;
    std::string_view extra;
  };
  std::vector<Line> lines;
  const double width = kWidth - 2 * kMargin;
  for (auto& words : wrapped(printable(title), kTitleSize * kBold, width)) {
    lines.push_back({std::move(words), kTitleSize, R"(font-weight="bold")"});
  }
  for (auto& words : wrapped("Sky from " + site_text(site), kHeadingSize, width)) {
    lines.push_back({std::move(words), kHeadingSize, {}});
  }
  for (auto& words : wrapped(subtitle, kFontSize, width)) {
    lines.push_back({std::move(words), kFontSize, {}});
  }
  double y = kFirstBaseline;
  double last_size = 0;
  for (const Line& each : lines) {
    if (last_size > 0) {
      // The descent of the line above, the ascent of this one, and a gap.
      y += 0.35 * last_size + each.size + 2;
    }
    std::string extra = each.size == kFontSize ? std::string() : size_attribute(each.size);
    if (!each.extra.empty()) {
      extra += ' ';
      extra += each.extra;
    }
    text(svg, kWidth / 2, y, "middle", each.words, extra);
    last_size = each.size;
  }
  return std::max(0.0, y - kSubtitleY);
}

// The grid, the mask and the arc; a note when no part of the arc clears the
// mask. Returns whether the arc is drawn.
bool site_frame(std::string& svg, const Plot& plot, const sky::Site& site, double mask,
                bool any_arc) {
  grid(svg, plot);
  if (mask > 0) {
    const double y = Plot::y(mask);
    line(svg, kLeft, y, kRight, y, colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
  }
  const bool drawn = arc(svg, plot, sky::Observer(site));
  if (!any_arc) {
    text(svg, kMiddle, Plot::y(66), "middle",
         mask > 0 ? "No part of the geostationary arc is above the mask here."
                  : "No part of the geostationary arc is above the horizon here.");
  }
  return drawn;
}

// How a satellite above the horizon is seen: in the clear, under the mask,
// or above the mask but behind the horizon profile or an obstacle.
enum class Seen { clear, below_mask, blocked };

Seen seen(const Record& record) {
  if (!record.visible) {
    return Seen::below_mask;
  }
  const bool behind_horizon = record.horizon && !record.horizon->clear;
  const bool behind_obstacle =
      std::any_of(record.obstacles.begin(), record.obstacles.end(),
                  [](const ObstacleLook& obstacle) { return !obstacle.clearance.clear; });
  return behind_horizon || behind_obstacle ? Seen::blocked : Seen::clear;
}

// A satellite's mark: a dot in the clear, a ring below the mask, a cross
// in a ring when blocked; `outline` sets the chosen satellite apart.
void satellite_mark(std::string& svg, double x, double y, Seen how, std::string_view fill,
                    double radius, bool outline = false) {
  switch (how) {
    case Seen::clear:
      circle(svg, x, y,
             colour("fill", fill) + (outline ? R"( stroke="black" stroke-width="1.5")" : ""),
             radius);
      break;
    case Seen::below_mask:
      circle(svg, x, y, "fill=\"white\" " + colour("stroke", fill) + " stroke-width=\"2\"", radius);
      break;
    case Seen::blocked: {
      circle(svg, x, y, "fill=\"white\" " + colour("stroke", fill) + " stroke-width=\"1.5\"",
             radius);
      const double d = radius * 0.7;
      const std::string style = colour("stroke", fill) + " stroke-width=\"2\"";
      line(svg, x - d, y - d, x + d, y + d, style);
      line(svg, x - d, y + d, x + d, y - d, style);
      break;
    }
  }
  if (outline) {
    // A halo around the chosen satellite's mark, whatever its kind.
    circle(svg, x, y, R"(fill="none" stroke="black" stroke-width="1")", radius + 3);
  }
}

// What the chart draws, for the legend to name and nothing more.
struct Drawn {
  bool arc = false;
  bool track = false;
  bool ground = false;
  bool obstacles = false;
  bool sun_path = false;
  bool also = false;        // the satellites of --also
  bool clear = false;       // a satellite in the clear
  bool below_mask = false;  // one below the mask
  bool behind_horizon = false;
  bool behind_obstacle = false;

  void saw(const Record& record) {
    switch (seen(record)) {
      case Seen::clear:
        clear = true;
        break;
      case Seen::below_mask:
        below_mask = true;
        break;
      case Seen::blocked:
        if (record.horizon && !record.horizon->clear) {
          behind_horizon = true;
        } else {
          behind_obstacle = true;
        }
        break;
    }
  }
};

// A legend's entry: its words, and what draws its sample at (x, y).
using Sample = std::function<void(double, double)>;

// The legend's entries in rows from the left, a row wrapped before the
// chart's edge. Returns the last row's baseline.
double place_legend(std::string& svg, const std::vector<std::pair<std::string, Sample>>& entries) {
  double x = kLeft;
  double y = kLegendY;
  for (const auto& [words, sample] : entries) {
    const double width = kLegendSample + text_width(words, kFontSize);
    if (x > kLeft && x + width > kWidth - kMargin) {
      x = kLeft;
      y += kLegendRow;
    }
    sample(x, y - 4);
    text(svg, x + kLegendSample, y, "start", words);
    x += width + kLegendGap;
  }
  return y;
}

// The legend, in rows that wrap at the page's edge, below the plot. Returns
// the last row's baseline.
double legend(std::string& svg, double mask, std::string_view mark_colour, const Drawn& drawn,
              double radius) {
  std::vector<std::pair<std::string, Sample>> entries;
  if (drawn.arc) {
    entries.emplace_back("geostationary arc", [&](double at, double y) {
      line(svg, at, y, at + 18, y, colour("stroke", kArcColour) + R"( stroke-width="2")");
    });
  }
  if (mask > 0) {
    entries.emplace_back("mask at " + fixed(mask, 2) + std::string(kDegree), [&](double at,
                                                                                 double y) {
      line(svg, at, y, at + 18, y, colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
    });
  }
  if (drawn.track) {
    entries.emplace_back("track", [&](double at, double y) {
      line(svg, at, y, at + 18, y, colour("stroke", kTrackColour) + R"( stroke-width="1.5")");
    });
  }
  if (drawn.ground) {
    entries.emplace_back("horizon", [&](double at, double y) {
      svg += "<rect x=\"" + number(at) + "\" y=\"" + number(y - 5) +
             R"(" width="18" height="10" )" + colour("fill", kGroundColour) +
             " fill-opacity=\"0.5\"/>\n";
    });
  }
  if (drawn.obstacles) {
    entries.emplace_back("obstacle", [&](double at, double y) {
      svg += "<rect x=\"" + number(at + 9 - kObstacleWidth / 2) + "\" y=\"" + number(y - 7) +
             "\" width=\"" + number(kObstacleWidth) + R"(" height="14" )" +
             colour("fill", kObstacleColour) + "/>\n";
    });
  }
  if (drawn.sun_path) {
    entries.emplace_back("the Sun", [&](double at, double y) {
      line(svg, at, y, at + 18, y,
           colour("stroke", kSunColour) + R"( stroke-width="1.5" stroke-dasharray="3 3")");
    });
  }
  const auto mark = [&](Seen how) {
    return [&svg, how, mark_colour, radius](double at, double y) {
      satellite_mark(svg, at + 9, y, how, mark_colour, radius);
    };
  };
  if (drawn.clear) {
    entries.emplace_back("satellite", mark(Seen::clear));
  }
  if (drawn.behind_horizon || drawn.behind_obstacle) {
    entries.emplace_back(drawn.behind_horizon && drawn.behind_obstacle
                             ? "blocked by the horizon or an obstacle"
                         : drawn.behind_horizon ? "blocked by the horizon"
                                                : "blocked by an obstacle",
                         mark(Seen::blocked));
  }
  if (drawn.below_mask) {
    entries.emplace_back("below the mask", mark(Seen::below_mask));
  }
  if (drawn.also) {
    entries.emplace_back("another feed's satellite", [&svg](double at, double y) {
      satellite_mark(svg, at + 9, y, Seen::clear, kAlsoColour, kListDotRadius);
    });
  }
  return place_legend(svg, entries);
}

// A path of (azimuth, elevation) points as polylines, broken where it
// crosses the plot's edge or goes below the horizon. Returns whether any
// of it is drawn.
bool sky_path(std::string& svg, const Plot& plot,
              const std::vector<std::pair<double, double>>& points, std::string_view style) {
  std::string line_points;
  double last_x = 0;
  bool drawn = false;
  const auto flush = [&] {
    if (line_points.find(' ') != std::string::npos) {
      svg +=
          "<polyline fill=\"none\" " + std::string(style) + " points=\"" + line_points + "\"/>\n";
      drawn = true;
    }
    line_points.clear();
  };
  for (const auto& [azimuth, elevation] : points) {
    if (elevation < 0) {
      flush();
      continue;
    }
    const double x = plot.x(azimuth);
    if (!line_points.empty() && std::fabs(x - last_x) > (kRight - kLeft) / 2) {
      flush();
    }
    if (!line_points.empty()) {
      line_points += ' ';
    }
    line_points += number(x) + "," + number(Plot::y(elevation));
    last_x = x;
  }
  flush();
  return drawn;
}

// The horizon profile as ground: every column of the plot filled up to the
// profile's elevation there.
void ground(std::string& svg, const Plot& plot, const std::vector<sky::HorizonPoint>& profile) {
  std::string points = number(kLeft) + "," + number(kBottom);
  constexpr int kColumns = 360;
  for (int i = 0; i <= kColumns; ++i) {
    const double azimuth = plot.start() + i * 360.0 / kColumns;
    const double elevation =
        std::clamp(sky::horizon_elevation(profile, sky::full_turn(azimuth)), 0.0, 90.0);
    points.append(" ")
        .append(number(kLeft + i * (kRight - kLeft) / kColumns))
        .append(",")
        .append(number(Plot::y(elevation)));
  }
  points += " " + number(kRight) + "," + number(kBottom);
  svg += "<polygon " + colour("fill", kGroundColour) + R"( fill-opacity="0.5" points=")" + points +
         "\"/>\n";
}

// Each obstacle as a post at its azimuth, as wide as it looks from the dish
// (kObstacleWidth at the least), or at the satellite's when it has none; as
// high as its top stands above the dish's horizontal. Returns whether any is
// drawn.
bool obstacle_posts(std::string& svg, const Plot& plot, const Record& record) {
  bool drawn = false;
  for (const auto& [obstacle, clearance, passing, clear] : record.obstacles) {
    if (!obstacle.azimuth && record.look.vertical != sky::Vertical::no) {
      continue;
    }
    const double x = plot.x(obstacle.azimuth.value_or(record.look.azimuth));
    const double half_width =
        obstacle.azimuth
            ? std::atan2(obstacle.width_m / 2, obstacle.distance_m) * 180 / std::numbers::pi
            : 0;
    const double width = std::max(kObstacleWidth, 2 * half_width * (kRight - kLeft) / 360);
    const double top = std::atan2(obstacle.height_m, obstacle.distance_m) * 180 / std::numbers::pi;
    if (top <= 0) {
      continue;
    }
    svg += "<rect x=\"" + number(x - width / 2) + "\" y=\"" + number(Plot::y(top)) + "\" width=\"" +
           number(width) + "\" height=\"" + number(Plot::y(0) - Plot::y(top)) + "\" " +
           colour("fill", kObstacleColour) + "/>\n";
    drawn = true;
  }
  return drawn;
}

// The Sun's path above the horizon through the UTC day of `when`, a
// polyline for each stretch that does not cross the plot's edge. Returns
// whether any of it is drawn.
bool sun_path(std::string& svg, const Plot& plot, const sky::Site& site, sky::Instant when) {
  const sky::Observer observer(site);
  const double start = std::floor(when.unix_seconds / sky::kSecondsPerDay) * sky::kSecondsPerDay;
  std::vector<std::pair<double, double>> points;
  const int steps = static_cast<int>(sky::kSecondsPerDay / kSunPathStep);
  for (int i = 0; i <= steps; ++i) {
    const sky::Look sun = sky::sun_look(observer, sky::Instant{start + i * kSunPathStep});
    points.emplace_back(sun.azimuth, sun.elevation);
  }
  return sky_path(svg, plot, points,
                  colour("stroke", kSunColour) + R"( stroke-width="1.5" stroke-dasharray="3 3")");
}

// The whole document: the header, then the body (drawn for the plot's own
// place) moved down under it, the page as tall as the body's `end`.
std::string page(const std::string& head, double shift, const std::string& body, double end) {
  const double height = std::ceil(end + shift + kPageEnd);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")" + number(kWidth) +
         "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
         number(height) + R"(" font-family="sans-serif" )" + size_attribute(kFontSize) + ">\n";
  svg +=
      "<rect width=\"" + number(kWidth) + "\" height=\"" + number(height) + "\" fill=\"white\"/>\n";
  svg += head;
  svg += "<g transform=\"translate(0 " + number(shift) + ")\">\n";
  svg += body;
  svg += "</g>\n</svg>\n";
  return svg;
}

// The key of the objects numbered on the chart, in columns across the page
// from `top`: "12 ASTRA 2E". Returns the last baseline.
double key(std::string& svg, double top, const std::vector<std::string>& entries) {
  if (entries.empty()) {
    return top;
  }
  const double usable = kWidth - kLeft - kMargin;
  double widest = 0;
  for (const std::string& entry : entries) {
    widest = std::max(widest, std::min(usable, text_width(entry, kFontSize)));
  }
  const double column = widest + kLegendGap;
  const auto columns =
      static_cast<std::size_t>(std::max(1.0, std::floor((usable + kLegendGap) / column)));
  const std::size_t rows = (entries.size() + columns - 1) / columns;
  const double first = top + kLegendRow;
  text(svg, kLeft, first, "start", "Key to the numbers:", R"(font-weight="bold")");
  double last = first;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t in_column = i / rows;  // the entry's column, from 0
    const double x = kLeft + static_cast<double>(in_column) * column;
    const double y = first + static_cast<double>(i % rows + 1) * kKeyRow;
    // An entry wider than the page is cut to fit, with an ellipsis.
    std::string shown = entries[i];
    if (text_width(shown, kFontSize) > usable) {
      shown = wrapped(shown, kFontSize, usable - kEm * kFontSize).front() + "\u2026";
    }
    text(svg, x, y, "start", shown);
    last = std::max(last, y);
  }
  return last;
}

// The satellites of --also, each a small mark labelled with its name and
// its angle from the main one. Returns whether any is drawn.
bool also_marks(std::string& svg, const Plot& plot, const Record& record, Labels& labels) {
  bool drawn = false;
  for (const AlsoLook& also : record.also) {
    if (also.look.elevation < 0) {
      continue;
    }
    const double x = also.look.vertical == sky::Vertical::no ? plot.x(also.look.azimuth) : kMiddle;
    const double y = Plot::y(also.look.elevation);
    satellite_mark(svg, x, y, also.look.elevation >= record.mask ? Seen::clear : Seen::below_mask,
                   kAlsoColour, kListDotRadius);
    labels.mark(x, y, kListDotRadius + 1);
    drawn = true;
  }
  for (const AlsoLook& also : record.also) {
    if (also.look.elevation < 0) {
      continue;
    }
    const double x = also.look.vertical == sky::Vertical::no ? plot.x(also.look.azimuth) : kMiddle;
    const double y = Plot::y(also.look.elevation);
    labels.place(svg, x, y, kListLabelGap,
                 (also.name ? printable(*also.name) : longitude_text(also.satellite, 2)) + ", " +
                     fixed(also.feed.separation, 2) + std::string(kDegree),
                 {}, true);
  }
  return drawn;
}

}  // namespace

// The chart's line about the look: "Satellite NAME: elevation ..., azimuth ...".
std::string look_label(const Record& record, const std::string& name) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  std::string label = "Satellite " + name + ": elevation " + fixed(look.elevation, 2) + degree;
  if (look.vertical == sky::Vertical::no) {
    label += ", azimuth " + azimuth_text(look.azimuth) + degree + " true";
    if (record.magnetic) {
      label += ", " + azimuth_text(*record.magnetic) + degree + " magnetic";
    }
    label += ", skew " + skew_text(look.skew) + degree;
  }
  if (record.face_tilt) {
    label += ", face tilt " + fixed(*record.face_tilt, 2) + degree;
  }
  if (look.elevation < 0) {
    label += " (below the horizon)";
  } else if (!record.visible) {
    label += " (below the mask)";
  } else if (seen(record) == Seen::blocked) {
    label += record.horizon && !record.horizon->clear ? " (blocked by the horizon)"
                                                      : " (blocked by an obstacle)";
  }
  return label;
}

std::string sky_chart(const Record& record, std::string_view title) {
  const Plot plot(record.site.latitude);
  const sky::Look& look = record.look;

  const std::string name =
      record.orbit ? printable(record.orbit->name) : longitude_text(record.satellite, 2);
  const std::string label = look_label(record, name);
  std::string head;
  const double shift = header(head, title, record.site, label);

  std::string svg;
  Drawn drawn;
  drawn.arc = site_frame(svg, plot, record.site, record.mask, record.arc.has_value());
  if (record.horizon && record.horizon->profile != nullptr) {
    ground(svg, plot, *record.horizon->profile);
    drawn.ground = true;
  }
  drawn.obstacles = obstacle_posts(svg, plot, record);
  if (record.track) {
    std::vector<std::pair<double, double>> points;
    for (const auto& point : record.track->points) {
      points.emplace_back(point.azimuth, point.elevation);
    }
    drawn.track =
        sky_path(svg, plot, points, colour("stroke", kTrackColour) + R"( stroke-width="1.5")");
  }

  // With outages, the Sun's path on the day of the deepest.
  if (record.outages && !record.outages->outages.empty()) {
    const auto& outages = record.outages->outages;
    const auto deepest = std::min_element(
        outages.begin(), outages.end(),
        [](const auto& a, const auto& b) { return a.least_separation < b.least_separation; });
    drawn.sun_path = sun_path(svg, plot, record.site, deepest->peak);
  }

  if (look.elevation >= 0) {
    const double x = look.vertical == sky::Vertical::no ? plot.x(look.azimuth) : kMiddle;
    const double y = Plot::y(look.elevation);
    satellite_mark(svg, x, y, seen(record), kSatelliteColour, kDotRadius, true);
    drawn.saw(record);
    Labels labels;
    labels.mark(x, y, kDotRadius + 3);
    labels.place(svg, x, y, kDotRadius + kLabelGap, name, R"(font-weight="bold")", true);
    drawn.also = also_marks(svg, plot, record, labels);
  }
  const double end = legend(svg, record.mask, kSatelliteColour, drawn, kDotRadius);
  return page(head, shift, svg, end);
}

std::string list_chart(const sky::Site& site, double mask, const std::vector<Record>& records,
                       std::string_view title) {
  const Plot plot(site.latitude);
  std::size_t below = 0;
  for (const Record& record : records) {
    below += record.look.elevation < 0 ? 1 : 0;
  }
  std::string subtitle =
      std::to_string(records.size()) + " geosynchronous satellites from the elements";
  if (below > 0) {
    subtitle += ", " + std::to_string(below) + " of them below the horizon";
  }
  std::string head;
  const double shift = header(head, title, site, subtitle);

  std::string svg;
  Drawn drawn;
  drawn.arc = site_frame(svg, plot, site, mask, sky::Observer(site).visible_arc(mask).has_value());
  if (!records.empty() && records.front().horizon && records.front().horizon->profile != nullptr) {
    ground(svg, plot, *records.front().horizon->profile);
    drawn.ground = true;
  }
  // The marks first, kept free of labels; then a name beside each mark,
  // highest first, where one fits; then a number for each of the rest, the
  // key below the legend naming them.
  std::vector<const Record*> shown;
  Labels labels;
  const auto where = [&plot](const Record& record) {
    return std::pair{
        record.look.vertical == sky::Vertical::no ? plot.x(record.look.azimuth) : kMiddle,
        Plot::y(record.look.elevation)};
  };
  for (const Record& record : records) {
    if (record.look.elevation >= 0) {
      const auto [x, y] = where(record);
      satellite_mark(svg, x, y, seen(record), kListColour, kListDotRadius);
      labels.mark(x, y, kListDotRadius + 1);
      drawn.saw(record);
      shown.push_back(&record);
    }
  }
  std::vector<const Record*> by_height = shown;
  std::stable_sort(by_height.begin(), by_height.end(), [](const Record* a, const Record* b) {
    return a->look.elevation > b->look.elevation;
  });
  std::vector<const Record*> unnamed;
  for (const Record* record : by_height) {
    const auto [x, y] = where(*record);
    if (!labels.place(svg, x, y, kListLabelGap, printable(record->orbit->name), {}, false)) {
      unnamed.push_back(record);
    }
  }
  // Numbered west to east, as the text table lists them.
  std::vector<std::string> entries;
  for (const Record* record : shown) {
    if (std::find(unnamed.begin(), unnamed.end(), record) == unnamed.end()) {
      continue;
    }
    const std::string number_text = std::to_string(entries.size() + 1);
    const auto [x, y] = where(*record);
    if (!labels.place(svg, x, y, kListLabelGap, number_text, {}, true)) {
      // Nowhere free within reach of the mark: the number goes beside it all the same.
      text(svg, std::clamp(x + 5, kLeft + 1, kRight - 1 - text_width(number_text, kFontSize)),
           std::max(y - 5, kTop + kFontSize), "start", number_text);
    }
    entries.push_back(number_text + " " + printable(record->orbit->name));
  }
  const double legend_end = legend(svg, mask, kListColour, drawn, kListDotRadius);
  const double end = key(svg, legend_end, entries);
  return page(head, shift, svg, end);
}

}  // namespace lookangle::dish
