#include "dishpoint/formats.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/fixed.h"

namespace geosync::dish {

namespace {

// The shortest text that reads back to the same double; zero unsigned.
void append_number(std::string& out, double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value + 0.0);
  out.append(buffer.data(), result.ptr);
}

void append_optional(std::string& out, const std::optional<double>& value, std::string_view none) {
  if (value) {
    append_number(out, *value);
  } else {
    out += none;
  }
}

std::string_view vertical_text(sky::Vertical vertical) {
  return vertical == sky::Vertical::up ? "straight up" : "straight down";
}

// The azimuth and skew, which a look straight up or down has not.
std::optional<double> azimuth_of(const sky::Look& look) {
  return look.vertical == sky::Vertical::no ? std::optional<double>(look.azimuth) : std::nullopt;
}
std::optional<double> skew_of(const sky::Look& look) {
  return look.vertical == sky::Vertical::no ? std::optional<double>(look.skew) : std::nullopt;
}

}  // namespace

std::string fixed(double value, int decimals) {
  std::string text = format_fixed(value, 0, decimals);
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

namespace {

std::string hemisphere(double value, int decimals, char positive, char negative) {
  std::string text = fixed(std::fabs(value), decimals);
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  text += kDegree;
  if (!zero) {
    text += value < 0 ? negative : positive;
  }
  return text;
}

}  // namespace

std::string longitude_text(double east, int decimals) {
  return hemisphere(east, decimals, 'E', 'W');
}

std::string latitude_text(double north) { return hemisphere(north, 4, 'N', 'S'); }

std::string azimuth_text(double degrees) {
  std::string text = fixed(degrees, 2);
  return text == "360.00" ? "0.00" : text;
}

std::string skew_text(double degrees) {
  std::string text = fixed(std::fabs(degrees), 2);
  if (text == "0.00") {
    return text;
  }
  return (degrees < 0 ? "-" : "+") + text;
}

std::string site_text(const sky::Site& site) {
  return latitude_text(site.latitude) + " " + longitude_text(site.longitude, 4) + ", " +
         fixed(site.height_m, 0) + " m";
}

std::string arc_text(const std::optional<sky::Arc>& arc) {
  if (!arc) {
    return "none";
  }
  if (arc->whole) {
    return "all longitudes";
  }
  return longitude_text(arc->west, 1) + " to " + longitude_text(arc->east, 1);
}

std::string format_text(const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  std::string out;
  out += "Satellite:        " + longitude_text(record.satellite, 2) + "\n";
  out += "Observer:         " + site_text(record.site) + "\n";
  out += "Elevation:        " + fixed(look.elevation, 2) + degree + "\n";
  if (look.vertical != sky::Vertical::no) {
    out += "Azimuth:          none (" + std::string(vertical_text(look.vertical)) + ")\n";
    out += "LNB skew:         none\n";
  } else {
    out += "Azimuth:          " + azimuth_text(look.azimuth) + degree + " true\n";
    if (record.magnetic) {
      out += "Azimuth:          " + azimuth_text(*record.magnetic) + degree + " magnetic\n";
    }
    out += "LNB skew:         " + skew_text(look.skew) + degree + "\n";
  }
  out += "Range:            " + fixed(look.range_km, 1) + " km\n";
  out += "Delay:            " + fixed(look.delay_ms, 2) + " ms\n";
  out += "Visible arc:      " + arc_text(record.arc) + "\n";
  if (!record.visible) {
    if (record.mask > 0 && look.elevation >= 0) {
      out += "The satellite is below the mask of " + fixed(record.mask, 2) + degree + ".\n";
    } else {
      out += "The satellite is below the horizon.\n";
    }
  }
  return out;
}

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
  append_optional(out, azimuth_of(look), "null");
  out += ",\"azimuth_magnetic\":";
  append_optional(out, record.magnetic, "null");
  out += ",\"skew\":";
  append_optional(out, skew_of(look), "null");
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
    out += record.arc->whole ? ",\"whole\":true}" : ",\"whole\":false}";
  } else {
    out += "null";
  }
  out += "}\n";
  return out;
}

std::string csv_header() {
  return "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
         "delay_ms,visible,mask,arc_west,arc_east,arc_whole\n";
}

std::string format_csv(const Record& record) {
  const sky::Look& look = record.look;
  std::string out;
  for (const double value : {record.satellite, record.site.latitude, record.site.longitude,
                             record.site.height_m, look.elevation}) {
    append_number(out, value);
    out += ',';
  }
  for (const auto& value : {azimuth_of(look), record.magnetic, skew_of(look)}) {
    append_optional(out, value, "");
    out += ',';
  }
  for (const double value : {look.range_km, look.delay_ms}) {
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
    out += record.arc->whole ? ",true" : ",false";
  } else {
    out += ",,";
  }
  out += '\n';
  return out;
}

}  // namespace geosync::dish
