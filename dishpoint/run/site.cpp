#include "dishpoint/run/site.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/decimal.h"
#include "common/io.h"
#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/run/batch_reader.h"
#include "sky/sidereal.h"

namespace lookangle::dish {

SiteValue read_site(std::string_view longitude, std::string_view latitude,
                    std::string_view longitude_name, std::string_view latitude_name,
                    const Inputs& inputs) {
  const AngleValue lon = check_angle(longitude, AngleKind::longitude, inputs.positive);
  if (!lon.error.empty()) {
    return {{},
            std::string(longitude_name) + " " + quoted_field(longitude) + ": " + lon.error +
                decimal_comma_hint(longitude)};
  }
  const AngleValue lat = check_angle(latitude, AngleKind::latitude);
  if (!lat.error.empty()) {
    return {{},
            std::string(latitude_name) + " " + quoted_field(latitude) + ": " + lat.error +
                decimal_comma_hint(latitude)};
  }
  return {{lat.degrees, lon.degrees, inputs.height_m}, {}};
}

// Whether an operand is a site as a map copies it, LAT,LON: no angle has a comma.
// A name with a comma ("Manchester, GB") is a place's.
bool is_map_site(std::string_view operand) {
  return operand.find(',') != std::string_view::npos && !may_be_place(operand);
}

// The site of one operand LAT,LON in signed decimal degrees, north and east
// positive, as a map copies it: "53.48,-2.24", "53.48, -2.24".
SiteValue map_site(std::string_view operand, double height_m) {
  const auto number = [](std::string_view text) { return read_decimal(trim(text)); };
  const auto comma = operand.find(',');
  const std::optional<double> lat = number(operand.substr(0, comma));
  const std::optional<double> lon = number(operand.substr(comma + 1));
  const std::string label = "observer position " + quoted(operand) + ": ";
  if (!lat || !lon) {
    return {{}, label + "not LAT,LON in signed decimal degrees, east positive (53.48,-2.24)"};
  }
  if (std::fabs(*lat) > 90) {
    return {{}, label + "a latitude beyond 90\u00B0"};
  }
  if (std::fabs(*lon) > 180) {
    return {{}, label + "a longitude beyond 180\u00B0"};
  }
  return {{*lat + 0.0, sky::normalise_longitude(*lon) + 0.0, height_m}, {}};
}

int site_failure(ProgramOutput& output, const SiteValue& site) {
  if (site.status == 2) {
    output.message(site.error);
    output.raw_message("Try 'dishpoint --help'.");
    return 2;
  }
  output.message(site.error);
  return output.finish(site.status);
}

// The observer from the environment, ICBM_LONG and ICBM_LAT.
SiteValue environment_site(Console& console, const Inputs& inputs) {
  const char* longitude = console.environment("ICBM_LONG");
  const char* latitude = console.environment("ICBM_LAT");
  if (longitude == nullptr || latitude == nullptr) {
    return {{},
            std::string("no observer position: give LONGITUDE and LATITUDE, or set ICBM_LONG and "
                        "ICBM_LAT (") +
                (longitude == nullptr ? "ICBM_LONG" : "ICBM_LAT") + " is not set)"};
  }
  return read_site(longitude, latitude, "ICBM_LONG", "ICBM_LAT", inputs);
}

// The observer of one look: the operands, or the environment when only the
// satellite is given.
SiteValue operand_site(Console& console, const Inputs& inputs, PlaceBook& book) {
  const auto& operands = inputs.operands;
  if (operands.empty()) {
    return {{}, "missing operand: SATELLITE"};
  }
  if (operands.size() == 2 && is_map_site(operands[1])) {
    return map_site(operands[1], inputs.height_m);
  }
  if (operands.size() == 2 && may_be_place(operands[1])) {
    return place_site(book, operands[1], inputs.height_m);
  }
  if (operands.size() == 3 && may_be_place(operands[1]) && may_be_place(operands[2])) {
    // A name of two words left unquoted: New York.
    return place_site(book, operands[1] + " " + operands[2], inputs.height_m);
  }
  if (operands.size() == 2) {
    return {{}, "missing operand: LATITUDE after LONGITUDE " + quoted(operands[1])};
  }
  if (operands.size() > 2 && is_map_site(operands[1])) {
    return {{}, "extra operand " + quoted(operands[2]) + " (LAT,LON is the whole site)"};
  }
  if (operands.size() > 3) {
    return {{}, "extra operand " + quoted(operands[3])};
  }
  if (operands.size() == 3) {
    return read_site(operands[1], operands[2], "observer longitude", "observer latitude", inputs);
  }
  return environment_site(console, inputs);
}

// The observer of --list: LONGITUDE LATITUDE, or the environment.
SiteValue list_site(Console& console, const Inputs& inputs, PlaceBook& book) {
  const auto& operands = inputs.operands;
  if (operands.size() == 1 && may_be_place(operands[0]) && !is_map_site(operands[0])) {
    return place_site(book, operands[0], inputs.height_m);
  }
  if (operands.size() > 1 && is_map_site(operands[0])) {
    return {{},
            "extra operand " + quoted(operands[1]) +
                " (LAT,LON is the whole site; --list takes no SATELLITE)"};
  }
  if (operands.size() == 1 && is_map_site(operands[0])) {
    return map_site(operands[0], inputs.height_m);
  }
  if (operands.size() == 1) {
    return {{},
            "missing operand: LATITUDE after LONGITUDE " + quoted(operands[0]) +
                " (--list takes no SATELLITE)"};
  }
  if (operands.size() > 2) {
    return {{}, "extra operand " + quoted(operands[2]) + " (--list takes no SATELLITE)"};
  }
  if (operands.size() == 2) {
    return read_site(operands[0], operands[1], "observer longitude", "observer latitude", inputs);
  }
  return environment_site(console, inputs);
}

}  // namespace lookangle::dish
