/*
 * Computes a look at a geostationary satellite and writes it as readable text, JSON, CSV or an SVG
 * chart of the sky. compute fills a Record, and the writers only read it, so one record can go to
 * several formats. The text and the chart round to fixed decimals through shared helpers, while
 * JSON and CSV write numbers in full through append_number. The chart also makes its own observer
 * from the record's site to trace the whole arc.
 */
#include "dishpoint/report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/fixed.h"

namespace geosync::dish {

namespace {

// std::string has no + for a string_view before C++26, so expressions below wrap this in
// std::string, while += takes it as it is.
constexpr std::string_view kDegree = "\u00B0";

// The shortest text that reads back to the same double.
void append_number(std::string& out, double value) {
  // The longest shortest-form double takes 24 characters, so the conversion fits and its error
  // code needs no test. to_chars writes no terminating null, hence the length from result.ptr, and
  // it ignores the locale, so the decimal point stays a point in CSV and JSON.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

std::string fixed(double value, int decimals) { return format_fixed(value, 0, decimals); }

// A magnitude with its hemisphere letter: "75.0000°W".
std::string hemisphere(double value, int decimals, char positive, char negative) {
  std::string text = fixed(std::fabs(value), decimals);
  // Zero is judged on the rounded text, not the value: -0.00001 at four decimals shows as 0.0000
  // and gets no letter, where a test of the value would give it a W or S.
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  text += kDegree;
  if (!zero) {
    text += value < 0 ? negative : positive;
  }
  return text;
}

std::string longitude_text(double east, int decimals) {
  return hemisphere(east, decimals, 'E', 'W');
}
std::string latitude_text(double north) { return hemisphere(north, 4, 'N', 'S'); }

// An azimuth to two decimals, 360.00 shown as 0.00.
std::string azimuth_text(double degrees) {
  // The comparison follows the rounding, as 359.996 is below 360 but rounds to 360.00.
  std::string text = fixed(degrees, 2);
  return text == "360.00" ? "0.00" : text;
}

// The skew with its sign; a value that shows as zero has none.
std::string skew_text(double degrees) {
  // The sign is added after rounding, so -0.004 shows as 0.00 and not -0.00.
  std::string text = fixed(std::fabs(degrees), 2);
  if (text == "0.00") {
    return text;
  }
  return (degrees < 0 ? "-" : "+") + text;
}

// Shared by the text report and the chart's heading, so both describe the site alike.
std::string site_text(const sky::Site& site) {
  return latitude_text(site.latitude) + " " + longitude_text(site.longitude, 4) + ", " +
         fixed(site.height_m, 0) + " m";
}

}  // namespace

Record compute(double satellite, const sky::Site& site, double mask,
               std::optional<double> declination) {
  Record record{};
  record.satellite = satellite;
  record.site = site;
  const sky::Observer observer(site);
  record.look = observer.look_at(satellite);
  // Without a declination the magnetic azimuth stays empty, and each format shows that in its own
  // way: no line in the text, null in JSON, an empty field in CSV.
  if (declination) {
    record.magnetic = sky::magnetic_azimuth(record.look.azimuth, *declination);
  }
  record.mask = mask;
  // An elevation equal to the mask counts as visible.
  record.visible = record.look.elevation >= mask;
  record.arc = observer.visible_arc(mask);
  return record;
}

// Labels are padded to 18 characters so the values line up; a new line needs the same width.
std::string format_text(const Record& record) {
  const sky::Look& look = record.look;
  std::string out;
  out += "Satellite:        " + longitude_text(record.satellite, 2) + "\n";
  out += "Observer:         " + site_text(record.site) + "\n";
  out += "Elevation:        " + fixed(look.elevation, 2) + std::string(kDegree) + "\n";
  out += "Azimuth:          " + azimuth_text(look.azimuth) + std::string(kDegree) + " true\n";
  if (record.magnetic) {
    out += "Azimuth:          " + azimuth_text(*record.magnetic) + std::string(kDegree) +
           " magnetic\n";
  }
  out += "LNB skew:         " + skew_text(look.skew) + std::string(kDegree) + "\n";
  out += "Range:            " + fixed(look.range_km, 1) + " km\n";
  out += "Delay:            " + fixed(look.delay_ms, 2) + " ms\n";
  if (record.arc) {
    out += "Visible arc:      " + longitude_text(record.arc->west, 1) + " to " +
           longitude_text(record.arc->east, 1) + "\n";
  } else {
    out += "Visible arc:      none\n";
  }
  if (!record.visible) {
    // The mask is blamed only when the satellite is above the horizon: with a mask of 10, an
    // elevation of 5 is below the mask and one of -3 below the horizon. With a mask of zero or
    // less, a satellite that is not visible has a negative elevation.
    if (record.mask > 0 && look.elevation >= 0) {
      out += "The satellite is below the mask of " + fixed(record.mask, 2) + std::string(kDegree) +
             ".\n";
    } else {
      out += "The satellite is below the horizon.\n";
    }
  }
  return out;
}

// The object is put together by hand, which works without escaping because the keys are fixed and
// the values are numbers, booleans or null. Absent values are written as null so that the keys are
// the same for every record, and the object ends with a newline, one to a line.
std::string format_json(const Record& record) {
  const sky::Look& look = record.look;
  std::string out = R"({"satellite":{"longitude":)";
  append_number(out, record.satellite);
  out += R"(},"observer":{"latitude":)";
  append_number(out, record.site.latitude);
  out += ",\"longitude\":";
  append_number(out, record.site.longitude);
  out += ",\"height_m\":";
  append_number(out, record.site.height_m);
  out += "},\"elevation\":";
  append_number(out, look.elevation);
  out += ",\"azimuth\":";
  append_number(out, look.azimuth);
  out += ",\"azimuth_magnetic\":";
  if (record.magnetic) {
    append_number(out, *record.magnetic);
  } else {
    out += "null";
  }
  out += ",\"skew\":";
  append_number(out, look.skew);
  out += ",\"range_km\":";
  append_number(out, look.range_km);
  out += ",\"delay_ms\":";
  append_number(out, look.delay_ms);
  out += record.visible ? ",\"visible\":true" : ",\"visible\":false";
  out += ",\"mask\":";
  append_number(out, record.mask);
  out += ",\"arc\":";
  if (record.arc) {
    out += "{\"west\":";
    append_number(out, record.arc->west);
    out += ",\"east\":";
    append_number(out, record.arc->east);
    out += "}";
  } else {
    out += "null";
  }
  out += "}\n";
  return out;
}

// The 14 names must stay in the order in which format_csv writes its fields.
std::string csv_header() {
  return "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
         "delay_ms,visible,mask,arc_west,arc_east\n";
}

std::string format_csv(const Record& record) {
  const sky::Look& look = record.look;
  std::string out;
  for (const double value : {record.satellite, record.site.latitude, record.site.longitude,
                             record.site.height_m, look.elevation, look.azimuth}) {
    append_number(out, value);
    out += ',';
  }
  if (record.magnetic) {
    append_number(out, *record.magnetic);
  }
  // Written whether or not there is a magnetic azimuth, so the later columns keep their places.
  out += ',';
  for (const double value : {look.skew, look.range_km, look.delay_ms}) {
    append_number(out, value);
    out += ',';
  }
  out += record.visible ? "true," : "false,";
  append_number(out, record.mask);
  out += ',';
  if (record.arc) {
    append_number(out, record.arc->west);
    out += ',';
    append_number(out, record.arc->east);
  } else {
    // The comma between the two empty arc fields, keeping the row at 13 commas.
    out += ',';
  }
  out += '\n';
  return out;
}

namespace {

// SVG pieces, numbers to two decimals.
std::string svg_number(double value) { return format_fixed(value, 0, 2); }

// The style is copied in as ready-made attributes, quotes included.
void svg_line(std::string& svg, double x1, double y1, double x2, double y2,
              std::string_view style) {
  svg += "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1);
  svg += "\" x2=\"" + svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\" ";
  svg += style;
  svg += "/>\n";
}

// The content is not escaped, so it must hold no markup characters; the callers here pass numbers,
// compass letters and fixed words.
void svg_text(std::string& svg, double x, double y, std::string_view anchor,
              std::string_view content) {
  svg += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"";
  svg += anchor;
  svg += "\">";
  svg += content;
  svg += "</text>\n";
}

}  // namespace

std::string sky_chart(const Record& record) {
  // The plot: azimuth across 540 units (1.5 a degree), elevation up 270 (3 a degree).
  constexpr double kLeft = 40;
  constexpr double kRight = 580;
  // SVG's y grows downward, so the bottom of the plot has the larger number.
  constexpr double kBottom = 320;
  constexpr double kTop = 50;
  // North at both edges for a site north of the equator, in the middle south of it.
  const double start = record.site.latitude >= 0 ? 0 : 180;
  const auto x_of = [&](double azimuth) {
    // fmod keeps the sign of its first argument, so a negative remainder is brought back into the
    // circle. South of the equator, azimuth 90 gives -90, then 270, and x = 40 + 270 * 1.5 = 445.
    double a = std::fmod(azimuth - start, 360.0);
    if (a < 0) {
      a += 360;
    }
    return kLeft + a * (kRight - kLeft) / 360;
  };
  // An elevation of 30 lands at 320 - 30 * 3 = 230.
  const auto y_of = [&](double elevation) { return kBottom - elevation * (kBottom - kTop) / 90; };

  std::string svg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="600" height="360" viewBox="0 0 600 360" font-family="sans-serif" font-size="11">
<rect width="600" height="360" fill="white"/>
)";
  svg += R"(<text x="300" y="22" text-anchor="middle" font-size="14">Sky from )";
  svg += site_text(record.site);
  svg += "</text>\n";
  // Elevation ticks every 15°, azimuth ticks every 30° with the cardinal letters.
  for (int elevation = 0; elevation <= 90; elevation += 15) {
    svg_line(svg, kLeft, y_of(elevation), kRight, y_of(elevation), R"(stroke="#dddddd")");
    // The text's y is its baseline, so 4 units down roughly centres the number on its line.
    svg_text(svg, kLeft - 6, y_of(elevation) + 4, "end", std::to_string(elevation));
  }
  for (int step = 0; step <= 12; ++step) {
    // The label wraps past north: starting from 180, step 9 gives 450, shown as 90, and 90 / 90
    // picks the E. Step 12 repeats the label of step 0 at the other edge.
    const int shown = (static_cast<int>(start) + step * 30) % 360;
    const double x = kLeft + step * (kRight - kLeft) / 12;
    svg_line(svg, x, kBottom, x, kTop, R"(stroke="#eeeeee")");
    svg_text(svg, x, kBottom + 16, "middle",
             shown % 90 == 0 ? std::string(1, "NESW"[shown / 90]) : std::to_string(shown));
  }
  svg_line(svg, kLeft, kBottom, kRight, kBottom, R"(stroke="black" stroke-width="1.5")");
  // A mask of zero would fall on the baseline, and a negative one below the plot.
  if (record.mask > 0) {
    svg_line(svg, kLeft, y_of(record.mask), kRight, y_of(record.mask),
             R"(stroke="#cc6600" stroke-dasharray="6 4")");
  }
  // The arc above the horizon, from its western to its eastern end in 0.5° steps.
  const sky::Observer observer(record.site);
  // Asked for with a mask of 0, unlike record.arc, so the curve also shows the part under the
  // mask. A site that sees none of the arc gets no curve.
  if (const auto horizon = observer.visible_arc(0)) {
    double east = horizon->east;
    // An arc across the 180° meridian has its east end numerically below its west end: 170 to -170
    // becomes 170 to 190, which the steps can count through.
    if (east < horizon->west) {
      east += 360;
    }
    // Rounded up, with the last longitude held to the end by fmin: a span of 10.2° takes 21 steps,
    // and the last stops at 10.2 instead of 10.5.
    const int steps = static_cast<int>(std::ceil((east - horizon->west) / 0.5));
    std::string points;
    for (int i = 0; i <= steps; ++i) {
      const sky::Look look = observer.look_at(std::fmin(horizon->west + i * 0.5, east));
      if (i > 0) {
        points += ' ';
      }
      points += svg_number(x_of(look.azimuth));
      points += ',';
      // At its ends the arc is at the horizon, where a tiny negative elevation would dip under the
      // baseline.
      points += svg_number(y_of(std::fmax(look.elevation, 0)));
    }
    svg += R"(<polyline fill="none" stroke="#1f5fbf" stroke-width="2" points=")";
    svg += points;
    svg += "\"/>\n";
  }
  // The chosen satellite, labelled above the plot.
  const sky::Look& look = record.look;
  std::string label = "Satellite " + longitude_text(record.satellite, 2);
  label += ": elevation " + fixed(look.elevation, 2);
  label += kDegree;
  label += ", azimuth " + azimuth_text(look.azimuth);
  label += kDegree;
  label += ", skew " + skew_text(look.skew);
  label += kDegree;
  // The label is drawn even for a satellite below the horizon, which has no dot, so the chart
  // still says where it is.
  if (look.elevation < 0) {
    label += " (below the horizon)";
  }
  svg_text(svg, 300, 42, "middle", label);
  // The test is the horizon, not the mask, so a satellite under the mask is still drawn, below the
  // dashed line.
  if (look.elevation >= 0) {
    const double x = x_of(look.azimuth);
    const double y = y_of(look.elevation);
    svg += "<circle cx=\"" + svg_number(x) + "\" cy=\"" + svg_number(y);
    svg += R"(" r="5" fill="#d62728"/>)";
    svg += "\n";
    svg_text(svg, x, y - 10, "middle", longitude_text(record.satellite, 2));
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace geosync::dish
