#include "dishpoint/sky_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed.h"
#include "common/utf8.h"
#include "dishpoint/formats.h"
#include "sky/sun.h"

namespace lookangle::dish {

namespace {

// The page and the plot in SVG units: azimuth across the plot (0° to 360°),
// elevation up (0° to 90°).
constexpr double kWidth = 600;
constexpr double kHeight = 400;
constexpr double kLeft = 56;
constexpr double kRight = 580;
constexpr double kTop = 60;
constexpr double kBottom = 316;
constexpr double kMiddle = (kLeft + kRight) / 2;
constexpr double kTitleY = 22;
constexpr double kSubtitleY = 42;
constexpr double kTickLabelGap = 16;  // below the plot, to the baseline of the azimuth labels
constexpr double kAxisTitleGap = 34;  // below the plot, to the azimuth axis title
constexpr double kLegendY = 384;
constexpr double kDotRadius = 5;
constexpr double kLabelGap = 10;    // from the dot to its label's baseline
constexpr int kElevationTick = 15;  // degrees
constexpr int kAzimuthTick = 30;    // degrees
constexpr double kArcStep = 0.5;    // degrees of satellite longitude between points

constexpr std::string_view kArcColour = "#1f5fbf";
constexpr std::string_view kMaskColour = "#cc6600";
constexpr std::string_view kSatelliteColour = "#d62728";
constexpr std::string_view kListColour = "#555555";
constexpr std::string_view kSunColour = "#e8a100";
constexpr double kListDotRadius = 3;
constexpr double kCharacterWidth = 6;  // about, of the 11-unit font
constexpr double kLineHeight = 12;
constexpr double kSunPathStep = 300;  // seconds between the points of the Sun's path
constexpr std::string_view kGroundColour = "#8c7b5a";
constexpr std::string_view kObstacleColour = "#5a4a2a";
constexpr std::string_view kTrackColour = "#7b1fa2";
constexpr double kObstacleWidth = 4;                 // SVG units
constexpr std::string_view kAlsoColour = "#2ca02c";  // the satellites of --also

// SVG numbers to two decimals.
std::string number(double value) { return fixed(value, 2); }

void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style) {
  svg += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1);
  svg += "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) + "\" ";
  svg += style;
  svg += "/>\n";
}

void text(std::string& svg, double x, double y, std::string_view anchor, std::string_view content,
          std::string_view extra = {}) {
  svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"";
  svg += anchor;
  svg += '"';
  if (!extra.empty()) {
    svg += ' ';
    svg += extra;
  }
  svg += '>';
  // Names from element files may hold XML's own characters.
  for (const char c : content) {
    switch (c) {
      case '&':
        svg += "&amp;";
        break;
      case '<':
        svg += "&lt;";
        break;
      case '>':
        svg += "&gt;";
        break;
      default:
        svg += c;
    }
  }
  svg += "</text>\n";
}

void circle(std::string& svg, double x, double y, std::string_view style,
            double radius = kDotRadius) {
  svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(radius) + "\" ";
  svg += style;
  svg += "/>\n";
}

std::string colour(std::string_view attribute, std::string_view value) {
  return std::string(attribute) + "=\"" + std::string(value) + "\"";
}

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
  text(svg, 16, middle, "middle", "Elevation (degrees)",
       "transform=\"rotate(-90 16 " + number(middle) + ")\"");
}

// The arc above the horizon, from its western to its eastern end in 0.5° steps.
void arc(std::string& svg, const Plot& plot, const sky::Observer& observer) {
  const auto horizon = observer.visible_arc(0);
  if (!horizon) {
    return;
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
}

// A legend entry: its sample drawn by `sample` at (x, y), its words after it.
// Returns where the next entry starts.
template <typename Sample>
double legend_entry(std::string& svg, double x, std::string_view words, Sample sample) {
  sample(x, kLegendY - 4);
  text(svg, x + 24, kLegendY, "start", words);
  // About 6 units a character of the 11-unit font, and a gap.
  return x + 24 + static_cast<double>(words.size()) * 6 + 16;
}

// The labels placed so far, as boxes, so that no two overlap.
class Labels {
 public:
  // Places `words` near (x, y): above the point, else below it, else
  // further up; inside the plot. Returns false when no place is free.
  bool place(std::string& svg, double x, double y, double gap, const std::string& words) {
    const double width =
        static_cast<double>(utf8_column(words, words.size()) - 1) * kCharacterWidth;
    for (const double baseline :
         {y - gap, y + gap + 8, y - gap - kLineHeight, y + gap + 8 + kLineHeight}) {
      if (baseline - kLineHeight + 2 < kTop || baseline > kBottom - 2) {
        continue;
      }
      const double x0 = std::clamp(x - width / 2, kLeft + 1, kRight - 1 - width);
      const Box box{x0, baseline - kLineHeight + 2, x0 + width, baseline + 2};
      const bool free = std::none_of(boxes_.begin(), boxes_.end(), [&](const Box& other) {
        return box.x0 < other.x1 && other.x0 < box.x1 && box.y0 < other.y1 && other.y0 < box.y1;
      });
      if (free) {
        boxes_.push_back(box);
        text(svg, x0, baseline, "start", words);
        return true;
      }
    }
    return false;
  }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes_;
};

std::string page_start(const sky::Site& site) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")" + number(kWidth) +
         "\" height=\"" + number(kHeight) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
         number(kHeight) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg += "<rect width=\"" + number(kWidth) + "\" height=\"" + number(kHeight) +
         "\" fill=\"white\"/>\n";
  text(svg, kWidth / 2, kTitleY, "middle", "Sky from " + site_text(site), "font-size=\"14\"");
  return svg;
}

// The grid, the mask, the arc, and a note when no part of the arc clears the mask.
void site_frame(std::string& svg, const Plot& plot, const sky::Site& site, double mask,
                bool any_arc) {
  grid(svg, plot);
  if (mask > 0) {
    const double y = Plot::y(mask);
    line(svg, kLeft, y, kRight, y, colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
  }
  arc(svg, plot, sky::Observer(site));
  if (!any_arc) {
    text(svg, kMiddle, Plot::y(66), "middle",
         mask > 0 ? "No part of the geostationary arc is above the mask here."
                  : "No part of the geostationary arc is above the horizon here.");
  }
}

// A satellite's mark: a dot above the mask, a ring below it, nothing below the horizon.
void satellite_mark(std::string& svg, double x, double y, bool visible, std::string_view fill,
                    double radius) {
  circle(svg, x, y,
         visible ? colour("fill", fill)
                 : "fill=\"white\" " + colour("stroke", fill) + " stroke-width=\"2\"",
         radius);
}

// What the legend names besides the arc, the mask and the satellites.
struct Extras {
  bool sun_path = false;
  bool track = false;
  bool ground = false;
};

void legend(std::string& svg, double mask, std::string_view mark_colour, const Extras& extras) {
  double x = kLeft;
  x = legend_entry(svg, x, "geostationary arc", [&](double at, double y) {
    line(svg, at, y, at + 18, y, colour("stroke", kArcColour) + R"( stroke-width="2")");
  });
  if (mask > 0) {
    x = legend_entry(svg, x, "mask at " + fixed(mask, 2) + std::string(kDegree),
                     [&](double at, double y) {
                       line(svg, at, y, at + 18, y,
                            colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
                     });
  }
  if (extras.track) {
    x = legend_entry(svg, x, "track", [&](double at, double y) {
      line(svg, at, y, at + 18, y, colour("stroke", kTrackColour) + R"( stroke-width="1.5")");
    });
  }
  if (extras.ground) {
    x = legend_entry(svg, x, "horizon", [&](double at, double y) {
      svg += "<rect x=\"" + number(at) + "\" y=\"" + number(y - 5) +
             R"(" width="18" height="10" )" + colour("fill", kGroundColour) +
             " fill-opacity=\"0.5\"/>\n";
    });
  }
  if (extras.sun_path) {
    x = legend_entry(svg, x, "the Sun", [&](double at, double y) {
      line(svg, at, y, at + 18, y,
           colour("stroke", kSunColour) + R"( stroke-width="1.5" stroke-dasharray="3 3")");
    });
  }
  x = legend_entry(svg, x, "satellite", [&](double at, double y) {
    circle(svg, at + 9, y, colour("fill", mark_colour));
  });
  legend_entry(svg, x, "satellite below the mask", [&](double at, double y) {
    circle(svg, at + 9, y,
           "fill=\"white\" " + colour("stroke", mark_colour) + " stroke-width=\"2\"");
  });
}

// A path of (azimuth, elevation) points as polylines, broken where it
// crosses the plot's edge or goes below the horizon.
void sky_path(std::string& svg, const Plot& plot,
              const std::vector<std::pair<double, double>>& points, std::string_view style) {
  std::string line_points;
  double last_x = 0;
  const auto flush = [&] {
    if (line_points.find(' ') != std::string::npos) {
      svg +=
          "<polyline fill=\"none\" " + std::string(style) + " points=\"" + line_points + "\"/>\n";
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
    points +=
        " " + number(kLeft + i * (kRight - kLeft) / kColumns) + "," + number(Plot::y(elevation));
  }
  points += " " + number(kRight) + "," + number(kBottom);
  svg += "<polygon " + colour("fill", kGroundColour) + R"( fill-opacity="0.5" points=")" + points +
         "\"/>\n";
}

// Each obstacle as a post at its azimuth, as wide as it looks from the dish
// (kObstacleWidth at the least), or at the satellite's when it has none; as
// high as its top stands above the dish's horizontal.
void obstacle_posts(std::string& svg, const Plot& plot, const Record& record) {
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
  }
}

// The Sun's path above the horizon through the UTC day of `when`, a
// polyline for each stretch that does not cross the plot's edge.
void sun_path(std::string& svg, const Plot& plot, const sky::Site& site, sky::Instant when) {
  const sky::Observer observer(site);
  const double start = std::floor(when.unix_seconds / sky::kSecondsPerDay) * sky::kSecondsPerDay;
  std::vector<std::pair<double, double>> points;
  const int steps = static_cast<int>(sky::kSecondsPerDay / kSunPathStep);
  for (int i = 0; i <= steps; ++i) {
    const sky::Look sun = sky::sun_look(observer, sky::Instant{start + i * kSunPathStep});
    points.emplace_back(sun.azimuth, sun.elevation);
  }
  sky_path(svg, plot, points,
           colour("stroke", kSunColour) + R"( stroke-width="1.5" stroke-dasharray="3 3")");
}

// The satellites of --also, each a small mark labelled with its name and
// its angle from the main one.
void also_marks(std::string& svg, const Plot& plot, const Record& record, Labels& labels) {
  for (const AlsoLook& also : record.also) {
    if (also.look.elevation < 0) {
      continue;
    }
    const double x = also.look.vertical == sky::Vertical::no ? plot.x(also.look.azimuth) : kMiddle;
    const double y = Plot::y(also.look.elevation);
    satellite_mark(svg, x, y, also.look.elevation >= record.mask, kAlsoColour, kListDotRadius);
    labels.place(svg, x, y, 6,
                 (also.name ? printable(*also.name) : longitude_text(also.satellite, 2)) + ", " +
                     fixed(also.feed.separation, 2) + std::string(kDegree));
  }
}

}  // namespace

std::string sky_chart(const Record& record) {
  const Plot plot(record.site.latitude);
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  std::string svg = page_start(record.site);

  const std::string name =
      record.orbit ? printable(record.orbit->name) : longitude_text(record.satellite, 2);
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
  }
  text(svg, kWidth / 2, kSubtitleY, "middle", label);
  site_frame(svg, plot, record.site, record.mask, record.arc.has_value());
  if (record.horizon && record.horizon->profile != nullptr) {
    ground(svg, plot, *record.horizon->profile);
  }
  obstacle_posts(svg, plot, record);
  if (record.track) {
    std::vector<std::pair<double, double>> points;
    for (const auto& point : record.track->points) {
      points.emplace_back(point.azimuth, point.elevation);
    }
    sky_path(svg, plot, points, colour("stroke", kTrackColour) + R"( stroke-width="1.5")");
  }

  // With outages, the Sun's path on the day of the deepest.
  const bool with_sun = record.outages && !record.outages->outages.empty();
  if (with_sun) {
    const auto& outages = record.outages->outages;
    const auto deepest = std::min_element(
        outages.begin(), outages.end(),
        [](const auto& a, const auto& b) { return a.least_separation < b.least_separation; });
    sun_path(svg, plot, record.site, deepest->peak);
  }

  if (look.elevation >= 0) {
    const double x = look.vertical == sky::Vertical::no ? plot.x(look.azimuth) : kMiddle;
    const double y = Plot::y(look.elevation);
    satellite_mark(svg, x, y, record.visible, kSatelliteColour, kDotRadius);
    Labels labels;
    labels.place(svg, x, y, kLabelGap, name);
    also_marks(svg, plot, record, labels);
  }
  legend(svg, record.mask, kSatelliteColour,
         {with_sun, record.track.has_value(), record.horizon.has_value()});
  svg += "</svg>\n";
  return svg;
}

std::string list_chart(const sky::Site& site, double mask, const std::vector<Record>& records) {
  const Plot plot(site.latitude);
  std::string svg = page_start(site);
  text(svg, kWidth / 2, kSubtitleY, "middle",
       std::to_string(records.size()) + " geosynchronous satellites from the elements");
  site_frame(svg, plot, site, mask, sky::Observer(site).visible_arc(mask).has_value());
  // The marks first, then the labels that find room, highest first.
  std::vector<const Record*> shown;
  for (const Record& record : records) {
    if (record.look.elevation >= 0) {
      const double x =
          record.look.vertical == sky::Vertical::no ? plot.x(record.look.azimuth) : kMiddle;
      satellite_mark(svg, x, Plot::y(record.look.elevation), record.visible, kListColour,
                     kListDotRadius);
      shown.push_back(&record);
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Record* a, const Record* b) {
    return a->look.elevation > b->look.elevation;
  });
  Labels labels;
  for (const Record* record : shown) {
    const double x =
        record->look.vertical == sky::Vertical::no ? plot.x(record->look.azimuth) : kMiddle;
    labels.place(svg, x, Plot::y(record->look.elevation), 6, printable(record->orbit->name));
  }
  legend(svg, mask, kListColour, {});
  svg += "</svg>\n";
  return svg;
}

}  // namespace lookangle::dish
