/*
 * Turns one OMM entry, already split into values by key, into an ElementSet, and matches column or
 * key names to those keys. The CSV and JSON readers look names up while they fill an OmmValues,
 * then hand it over whole. Presence is checked first, then the text is parsed field by field, and
 * the range check comes last because it needs the parsed numbers. The first fault ends the entry
 * and comes back as its message.
 */
#include "readers/omm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "readers/element_reading.h"

namespace lookangle::sky::reader {

// A column or key name, in either case, blanks around it ignored.
std::optional<Key> key_of(std::string_view name) {
  const std::string_view text = trim(name);
  // The cast below relies on kKeyNames standing in the order of Key: " mean_motion " trims to 11
  // characters, matches index 3 and gives kMeanMotion. Only the given name is upper-cased, as the
  // table is in capitals already.
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const std::string_view key = kKeyNames.at(k);
    if (text.size() == key.size() &&
        std::equal(text.begin(), text.end(), key.begin(), [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
        })) {
      return static_cast<Key>(k);
    }
  }
  return std::nullopt;
}

// One OMM entry; empty on success.
namespace {

std::string name_of(Key k) { return std::string(kKeyNames.at(k)); }

// Every value a scalar, and every one SGP4 needs there: "" or what is wrong.
std::string presence_error(const OmmValues& values) {
  // Runs over the optional keys too, so an object under EPHEMERIS_TYPE fails the entry although
  // its value is not used further on.
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const auto& value = values.at(k);
    if (value.state == OmmValue::State::not_scalar) {
      // A JSON true or false (its text kept), an object or an array.
      return name_of(static_cast<Key>(k)) +
             (value.text.empty() ? " is neither text nor a number"
                                 : " is " + value.text + ", neither text nor a number");
    }
  }
  // A JSON null, a column the header lacks and a blank CSV field all end here with the same
  // message.
  for (const Key k : kRequired) {
    if (values.at(k).state == OmmValue::State::absent || trim(values.at(k).text).empty()) {
      return name_of(k) + " has no value";
    }
  }
  return {};
}

// The numbers of the entry, decimal and whole, into `set`: "" or what is wrong.
std::string read_numbers(const OmmValues& values, ElementSet& set) {
  const auto text = [&](Key k) { return trim(values.at(k).text); };
  // Blank text leaves 0, which only optional keys can reach, since presence_error has already
  // turned away a blank required one.
  for (const auto& [key, out] :
       {std::pair{kMeanMotion, &set.mean_motion}, std::pair{kEccentricity, &set.eccentricity},
        std::pair{kInclination, &set.inclination}, std::pair{kRaOfAscNode, &set.raan},
        std::pair{kArgOfPericenter, &set.argument_of_perigee},
        std::pair{kMeanAnomaly, &set.mean_anomaly}, std::pair{kBstar, &set.bstar},
        std::pair{kMeanMotionDot, &set.mean_motion_dot},
        std::pair{kMeanMotionDdot, &set.mean_motion_ddot}}) {
    *out = 0;
    if (!text(key).empty()) {
      const auto value = lookangle::read_decimal(text(key));
      if (!value) {
        return name_of(key) + " " + quoted_field(text(key)) + " is not a number";
      }
      *out = *value;
    }
  }
  // Kept apart from the loop above because these fields take whole numbers; of the three only
  // NORAD_CAT_ID is required.
  for (const auto& [key, out] :
       {std::pair{kNoradCatId, &set.norad}, std::pair{kElementSetNo, &set.element_set_number},
        std::pair{kRevAtEpoch, &set.revolution_number}}) {
    *out = 0;
    if (!text(key).empty()) {
      const auto value = whole_number(text(key));
      if (!value) {
        return name_of(key) + " " + quoted_field(text(key)) + " is not a whole number";
      }
      *out = *value;
    }
  }
  return {};
}

}  // namespace

// On an error `set` may be partly filled, so callers must drop it. The caller also sets the line.
std::string read_omm(const OmmValues& values, ElementSet& set) {
  if (std::string error = presence_error(values); !error.empty()) {
    return error;
  }
  const auto text = [&](Key k) { return trim(values.at(k).text); };
  set.name = clean_text(text(kObjectName));
  set.cospar = clean_text(text(kObjectId));
  const TimeValue epoch = parse_time(text(kEpoch));
  if (!epoch.error.empty()) {
    return "EPOCH " + quoted_field(text(kEpoch)) + ": " + epoch.error;
  }
  set.epoch = epoch.instant;
  if (std::string error = read_numbers(values, set); !error.empty()) {
    return error;
  }
  // Blank gives U and "u" gives U, while "UU" fails the entry.
  const auto classification = classification_of(text(kClassificationType));
  if (!classification) {
    return "CLASSIFICATION_TYPE " + quoted_field(text(kClassificationType)) + " is not a letter";
  }
  set.classification = *classification;
  return range_error(set);
}

}  // namespace lookangle::sky::reader
