#include "report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "fixed.h"

namespace geosync::dish {

namespace {

constexpr std::string_view kDegree = "\u00B0";

// The shortest text that reads back to the same double.
void append_number(std::string& out, double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

std::string fixed(double value, int decimals) { return format_fixed(value, 0, decimals); }

// A magnitude with its hemisphere letter: "75.0000°W".
std::string hemisphere(double value, int decimals, char positive, char negative) {
  std::string text = fixed(std::fabs(value), decimals);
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
  std::string text = fixed(degrees, 2);
  return text == "360.00" ? "0.00" : text;
}

// The skew with its sign; a value that shows as zero has none.
std::string skew_text(double degrees) {
  std::string text = fixed(std::fabs(degrees), 2);
  if (text == "0.00") {
    return text;
  }
  return (degrees < 0 ? "-" : "+") + text;
}

std::string site_text(const Site& site) {
  return latitude_text(site.latitude) + " " + longitude_text(site.longitude, 4) + ", " +
         fixed(site.height_m, 0) + " m";
}

}  // namespace

Record compute(double satellite, const Site& site, double mask, std::optional<double> declination) {
  Record record{};
  record.satellite = satellite;
  record.site = site;
  record.look = look_at(satellite, site);
  if (declination) {
    record.magnetic = magnetic_azimuth(record.look.azimuth, *declination);
  }
  record.mask = mask;
  record.visible = record.look.elevation >= mask;
  record.arc = visible_arc(site, mask);
  return record;
}

std::string format_text(const Record& record) {
  const Look& look = record.look;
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
    if (record.mask > 0 && look.elevation >= 0) {
      out += "The satellite is below the mask of " + fixed(record.mask, 2) + std::string(kDegree) +
             ".\n";
    } else {
      out += "The satellite is below the horizon.\n";
    }
  }
  return out;
}

std::string format_json(const Record& record) {
  const Look& look = record.look;
  std::string out = "{\"satellite\":{\"longitude\":";
  append_number(out, record.satellite);
  out += "},\"observer\":{\"latitude\":";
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

std::string csv_header() {
  return "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
         "delay_ms,visible,mask,arc_west,arc_east\n";
}

std::string format_csv(const Record& record) {
  const Look& look = record.look;
  std::string out;
  for (const double value : {record.satellite, record.site.latitude, record.site.longitude,
                             record.site.height_m, look.elevation, look.azimuth}) {
    append_number(out, value);
    out += ',';
  }
  if (record.magnetic) {
    append_number(out, *record.magnetic);
  }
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
    out += ',';
  }
  out += '\n';
  return out;
}

std::string sky_chart(const Record& record) {
  // The plot: azimuth across 540 units (1.5 a degree), elevation up 270 (3 a degree).
  constexpr double kLeft = 40;
  constexpr double kBottom = 320;
  constexpr double kWidth = 540;
  constexpr double kHeight = 270;
  // North at both edges for a site north of the equator, in the middle south of it.
  const double start = record.site.latitude >= 0 ? 0 : 180;
  const auto x_of = [&](double azimuth) {
    double a = std::fmod(azimuth - start, 360.0);
    if (a < 0) {
      a += 360;
    }
    return kLeft + a * kWidth / 360;
  };
  const auto y_of = [&](double elevation) { return kBottom - elevation * kHeight / 90; };
  const auto n = [](double value) { return format_fixed(value, 0, 2); };

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"600\" height=\"360\" "
      "viewBox=\"0 0 600 360\" font-family=\"sans-serif\" font-size=\"11\">\n"
      "<rect width=\"600\" height=\"360\" fill=\"white\"/>\n";
  svg += "<text x=\"300\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Sky from " +
         site_text(record.site) + "</text>\n";
  // Elevation ticks every 15°, azimuth ticks every 30° with the cardinal letters.
  for (int elevation = 0; elevation <= 90; elevation += 15) {
    const std::string y = n(y_of(elevation));
    svg += "<line x1=\"" + n(kLeft) + "\" y1=\"" + y + "\" x2=\"" + n(kLeft + kWidth) + "\" y2=\"" +
           y + "\" stroke=\"#dddddd\"/>\n";
    svg += "<text x=\"" + n(kLeft - 6) + "\" y=\"" + n(y_of(elevation) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(elevation) + "</text>\n";
  }
  for (int step = 0; step <= 12; ++step) {
    const double azimuth = start + step * 30;
    const double x = kLeft + step * kWidth / 12;
    const int shown = static_cast<int>(std::fmod(azimuth, 360.0));
    std::string label = std::to_string(shown);
    if (shown % 90 == 0) {
      label = std::string(1, "NESW"[shown / 90]);
    }
    svg += "<line x1=\"" + n(x) + "\" y1=\"" + n(kBottom) + "\" x2=\"" + n(x) + "\" y2=\"" +
           n(kBottom - kHeight) + "\" stroke=\"#eeeeee\"/>\n";
    svg += "<text x=\"" + n(x) + "\" y=\"" + n(kBottom + 16) + "\" text-anchor=\"middle\">" +
           label + "</text>\n";
  }
  svg += "<line x1=\"" + n(kLeft) + "\" y1=\"" + n(kBottom) + "\" x2=\"" + n(kLeft + kWidth) +
         "\" y2=\"" + n(kBottom) + "\" stroke=\"black\" stroke-width=\"1.5\"/>\n";
  if (record.mask > 0) {
    const std::string y = n(y_of(record.mask));
    svg += "<line x1=\"" + n(kLeft) + "\" y1=\"" + y + "\" x2=\"" + n(kLeft + kWidth) + "\" y2=\"" +
           y + "\" stroke=\"#cc6600\" stroke-dasharray=\"6 4\"/>\n";
  }
  // The arc above the horizon, from its western to its eastern end in 0.5° steps.
  if (const auto horizon = visible_arc(record.site, 0)) {
    double west = horizon->west;
    double east = horizon->east;
    if (east < west) {
      east += 360;
    }
    std::string points;
    for (double longitude = west;; longitude += 0.5) {
      const double at = std::fmin(longitude, east);
      const Look look = look_at(at, record.site);
      points += n(x_of(look.azimuth)) + "," + n(y_of(std::fmax(look.elevation, 0))) + " ";
      if (at >= east) {
        break;
      }
    }
    points.pop_back();
    svg += "<polyline points=\"" + points +
           "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
  }
  // The chosen satellite.
  const Look& look = record.look;
  const std::string label = "Satellite " + longitude_text(record.satellite, 2) + ": elevation " +
                            fixed(look.elevation, 2) + std::string(kDegree) + ", azimuth " +
                            azimuth_text(look.azimuth) + std::string(kDegree) + ", skew " +
                            skew_text(look.skew) + std::string(kDegree);
  const bool up = look.elevation >= 0;
  svg += "<text x=\"300\" y=\"42\" text-anchor=\"middle\">" + label +
         (up ? "" : " (below the horizon)") + "</text>\n";
  if (up) {
    const double x = x_of(look.azimuth);
    const double y = y_of(look.elevation);
    svg += "<circle cx=\"" + n(x) + "\" cy=\"" + n(y) + "\" r=\"5\" fill=\"#d62728\"/>\n";
    svg += "<text x=\"" + n(x) + "\" y=\"" + n(y - 10) + "\" text-anchor=\"middle\">" +
           longitude_text(record.satellite, 2) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace geosync::dish
