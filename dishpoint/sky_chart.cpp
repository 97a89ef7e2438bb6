#include "dishpoint/sky_chart.h"

#include <cmath>
#include <string_view>

#include "common/fixed.h"
#include "dishpoint/formats.h"

namespace geosync::dish {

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
constexpr double kLabelGap = 10;        // from the dot to its label's baseline
constexpr double kLabelHalfWidth = 30;  // room kept for a label centred on its dot
constexpr int kElevationTick = 15;      // degrees
constexpr int kAzimuthTick = 30;        // degrees
constexpr double kArcStep = 0.5;        // degrees of satellite longitude between points

constexpr std::string_view kArcColour = "#1f5fbf";
constexpr std::string_view kMaskColour = "#cc6600";
constexpr std::string_view kSatelliteColour = "#d62728";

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
  svg += content;
  svg += "</text>\n";
}

void circle(std::string& svg, double x, double y, std::string_view style) {
  svg +=
      "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(kDotRadius) + "\" ";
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

}  // namespace

std::string sky_chart(const Record& record) {
  const Plot plot(record.site.latitude);
  const sky::Look& look = record.look;
  const std::string degree(kDegree);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(kWidth) +
         "\" height=\"" + number(kHeight) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
         number(kHeight) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg += "<rect width=\"" + number(kWidth) + "\" height=\"" + number(kHeight) +
         "\" fill=\"white\"/>\n";
  text(svg, kWidth / 2, kTitleY, "middle", "Sky from " + site_text(record.site),
       "font-size=\"14\"");

  std::string label = "Satellite " + longitude_text(record.satellite, 2) + ": elevation " +
                      fixed(look.elevation, 2) + degree;
  if (look.vertical == sky::Vertical::no) {
    label += ", azimuth " + azimuth_text(look.azimuth) + degree + ", skew " + skew_text(look.skew) +
             degree;
  }
  if (look.elevation < 0) {
    label += " (below the horizon)";
  } else if (!record.visible) {
    label += " (below the mask)";
  }
  text(svg, kWidth / 2, kSubtitleY, "middle", label);

  grid(svg, plot);
  const bool masked = record.mask > 0;
  const std::string mask_words = "mask at " + fixed(record.mask, 2) + degree;
  if (masked) {
    const double y = Plot::y(record.mask);
    line(svg, kLeft, y, kRight, y, colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
  }
  const sky::Observer observer(record.site);
  arc(svg, plot, observer);
  if (!record.arc) {
    text(svg, kMiddle, Plot::y(66), "middle",
         masked ? "No part of the geostationary arc is above the mask here."
                : "No part of the geostationary arc is above the horizon here.");
  }

  // The satellite: a dot above the mask, a ring below it; its label kept
  // inside the plot, below the dot near the top.
  if (look.elevation >= 0) {
    const double x = look.vertical == sky::Vertical::no ? plot.x(look.azimuth) : kMiddle;
    const double y = Plot::y(look.elevation);
    circle(svg, x, y,
           record.visible
               ? colour("fill", kSatelliteColour)
               : "fill=\"white\" " + colour("stroke", kSatelliteColour) + " stroke-width=\"2\"");
    const double label_y = y - kLabelGap < kTop + kLabelGap ? y + kLabelGap + 8 : y - kLabelGap;
    std::string_view anchor = "middle";
    if (x - kLabelHalfWidth < kLeft) {
      anchor = "start";
    } else if (x + kLabelHalfWidth > kRight) {
      anchor = "end";
    }
    text(svg, x, label_y, anchor, longitude_text(record.satellite, 2));
  }

  // The legend.
  double x = kLeft;
  x = legend_entry(svg, x, "geostationary arc", [&](double at, double y) {
    line(svg, at, y, at + 18, y, colour("stroke", kArcColour) + R"( stroke-width="2")");
  });
  if (masked) {
    x = legend_entry(svg, x, mask_words, [&](double at, double y) {
      line(svg, at, y, at + 18, y, colour("stroke", kMaskColour) + R"( stroke-dasharray="6 4")");
    });
  }
  x = legend_entry(svg, x, "satellite", [&](double at, double y) {
    circle(svg, at + 9, y, colour("fill", kSatelliteColour));
  });
  legend_entry(svg, x, "satellite below the mask", [&](double at, double y) {
    circle(svg, at + 9, y,
           "fill=\"white\" " + colour("stroke", kSatelliteColour) + " stroke-width=\"2\"");
  });
  svg += "</svg>\n";
  return svg;
}

}  // namespace geosync::dish
