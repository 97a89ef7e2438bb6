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
            std::string(longitude_name) + " " + quoted_field(longitude) + ": " +
                angle_comma_advice(longitude, AngleKind::longitude).value_or(lon.error)};
  }
  const AngleValue lat = check_angle(latitude, AngleKind::latitude);
  if (!lat.error.empty()) {
    return {{},
            std::string(latitude_name) + " " + quoted_field(latitude) + ": " +
                angle_comma_advice(latitude, AngleKind::latitude).value_or(lat.error)};
  }
  return {{lat.degrees, lon.degrees, inputs.height_m}, {}};
}

// Whether an operand is a site as a map copies it, LAT,LON: no angle has a
// comma, but for a decimal one (2,24W), which is not a site, and a place's
// name may ("Manchester, GB").
bool is_map_site(std::string_view operand) {
  const auto comma = operand.find(',');
  if (comma == std::string_view::npos) {
    return false;
  }
  const bool numbers =
      read_decimal(trim(operand.substr(0, comma))) && read_decimal(trim(operand.substr(comma + 1)));
  return numbers || (!may_be_place(operand) && !angle_comma_advice(operand, AngleKind::longitude));
}

namespace {

// A LONGITUDE with a decimal comma followed by a LATITUDE: the advice to
// write a point, which reads "2,24 53,48" as no map's site followed by
// another operand; else none.
std::optional<std::string> comma_longitude(std::string_view longitude) {
  const std::optional<std::string> advice = angle_comma_advice(longitude, AngleKind::longitude);
  if (!advice) {
    return std::nullopt;
  }
  return "observer longitude " + quoted_field(longitude) + ": " + *advice;
}

}  // namespace

namespace {

// A signed decimal number written with its letter: "-0.1276" as a
// longitude is "0.1276W", as a latitude "0.1276S"; `plus` and `minus` the
// letters.
std::string lettered(std::string_view number, char plus, char minus) {
  const bool negative = number.starts_with('-');
  if (negative || number.starts_with('+')) {
    number.remove_prefix(1);
  }
  return std::string(number) + (negative ? minus : plus);
}

// A site of two bare numbers, LONGITUDE LATITUDE, that a map's order
// (latitude first, as maps and GPS give it) may have written the other way
// round: two different plain signed decimals, the first one that could be
// a latitude, the second one that could be a longitude.
bool either_order(std::string_view longitude, std::string_view latitude) {
  const std::optional<double> lon = read_decimal(longitude);
  const std::optional<double> lat = read_decimal(latitude);
  return lon && lat && *lon != *lat && std::fabs(*lon) <= 90 && std::fabs(*lat) <= 180;
}

// The refusal of a bare longitude in a site of two bare numbers: the
// order, then the map's own operand spelled out, then the order as typed.
std::string map_order_error(std::string_view longitude, std::string_view latitude) {
  const std::string map = std::string(longitude) + "," + std::string(latitude) + " (or " +
                          lettered(latitude, 'E', 'W') + " " + lettered(longitude, 'N', 'S') + ")";
  const std::optional<double> lat = read_decimal(latitude);
  const std::string as_typed =
      std::fabs(*lat) <= 90
          ? "; for the order as typed write " + lettered(longitude, 'E', 'W') + " " +
                lettered(latitude, 'N', 'S') + " or " + lettered(longitude, 'W', 'E') + " " +
                lettered(latitude, 'N', 'S') + ", or say --positive=east"
          : std::string();
  return "observer longitude " + quoted(longitude) +
         ": LONGITUDE comes before LATITUDE: for a map's latitude first write " + map + as_typed;
}

// The site of the operands LONGITUDE LATITUDE; of two bare numbers,
// refused, or, read by --positive's rule, said in a note, as either order
// could have been meant.
SiteValue operands_site(std::string_view longitude, std::string_view latitude,
                        const Inputs& inputs) {
  if (!either_order(longitude, latitude)) {
    return read_site(longitude, latitude, "observer longitude", "observer latitude", inputs);
  }
  if (inputs.positive == BareSign::refused) {
    if (*read_decimal(longitude) != 0) {
      return {{}, map_order_error(longitude, latitude)};
    }
  }
  SiteValue site =
      read_site(longitude, latitude, "observer longitude", "observer latitude", inputs);
  if (site.error.empty()) {
    const bool west = inputs.positive == BareSign::west;
    site.note =
        "observer " + std::string(longitude) + " " + std::string(latitude) +
        " read as LONGITUDE LATITUDE: " + lettered(longitude, west ? 'W' : 'E', west ? 'E' : 'W') +
        " " + lettered(latitude, 'N', 'S') +
        " (a map's latitude first is one operand: " + std::string(longitude) + "," +
        std::string(latitude) + ")";
  }
  return site;
}

}  // namespace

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
  if (operands.size() == 3) {
    if (const auto advice = comma_longitude(operands[1])) {
      return {{}, *advice};
    }
  }
  if (operands.size() > 2 && is_map_site(operands[1])) {
    return {{}, "extra operand " + quoted(operands[2]) + " (LAT,LON is the whole site)"};
  }
  if (operands.size() > 3) {
    return {{}, "extra operand " + quoted(operands[3])};
  }
  if (operands.size() == 3) {
    return operands_site(operands[1], operands[2], inputs);
  }
  return environment_site(console, inputs);
}

// The observer of --list: LONGITUDE LATITUDE, or the environment.
SiteValue list_site(Console& console, const Inputs& inputs, PlaceBook& book) {
  const auto& operands = inputs.operands;
  if (operands.size() == 1 && may_be_place(operands[0]) && !is_map_site(operands[0])) {
    return place_site(book, operands[0], inputs.height_m);
  }
  if (operands.size() == 2) {
    if (const auto advice = comma_longitude(operands[0])) {
      return {{}, *advice};
    }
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
    return operands_site(operands[0], operands[1], inputs);
  }
  return environment_site(console, inputs);
}

}  // namespace lookangle::dish
