#pragma once

// The OMM keys and one entry's values, which the CSV and JSON readers share.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/short_text.h"
#include "sky/elements.h"

namespace lookangle::sky::reader {

enum Key : std::size_t {
  kObjectName,
  kObjectId,
  kEpoch,
  kMeanMotion,
  kEccentricity,
  kInclination,
  kRaOfAscNode,
  kArgOfPericenter,
  kMeanAnomaly,
  kEphemerisType,
  kClassificationType,
  kNoradCatId,
  kElementSetNo,
  kRevAtEpoch,
  kBstar,
  kMeanMotionDot,
  kMeanMotionDdot,
  kKeyCount,
};

inline constexpr std::array<ShortText<23>, kKeyCount> kKeyNames{
    "OBJECT_NAME",     "OBJECT_ID",           "EPOCH",
    "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE",  "ARG_OF_PERICENTER",   "MEAN_ANOMALY",
    "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO",  "REV_AT_EPOCH",        "BSTAR",
    "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

// What SGP4 cannot do without; the rest defaults (no name, class U, zero
// derivatives, which SGP4 does not use).
inline constexpr std::array<Key, 9> kRequired{kEpoch,       kMeanMotion,  kEccentricity,
                                              kInclination, kRaOfAscNode, kArgOfPericenter,
                                              kMeanAnomaly, kNoradCatId,  kBstar};

struct OmmValue {
  enum class State { absent, text, not_scalar };
  State state = State::absent;
  std::string text;  // a number as written, or a string's content; "true" or "false"
};
using OmmValues = std::array<OmmValue, kKeyCount>;

// A column or key name, in either case, blanks around it ignored.
std::optional<Key> key_of(std::string_view name);

// One OMM entry; empty on success.
std::string read_omm(const OmmValues& values, ElementSet& set);

}  // namespace lookangle::sky::reader
