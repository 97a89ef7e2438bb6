#include "readers/element_reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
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

namespace lookangle::sky::reader {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return is_blank(c) || c == '\r'; });
}

bool is_comment_line(std::string_view line) { return trim(line).starts_with('#'); }

// Text from the file as a name or an identifier: trimmed of blanks, a tab
// inside as a blank, and each control character (C0, DEL, C1) and each byte
// that is not well-formed UTF-8 as U+FFFD, so that it can be printed as it is.
std::string clean_text(std::string_view raw) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  const std::string_view text = trim(raw);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_length(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (text[at] == '\t') {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      out += kReplacement;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

// A double in a message, in the fewest digits that give it back.
std::string number_text(double value) { return shortest_text(value); }

// A classification letter (U, C, S, ...), upper-cased; blank is U.
std::optional<char> classification_of(std::string_view text) {
  if (text.empty()) {
    return 'U';
  }
  if (text.size() != 1) {
    return std::nullopt;
  }
  const char c = text[0];
  if (c >= 'a' && c <= 'z') {
    return static_cast<char>(c - 'a' + 'A');
  }
  if (c >= 'A' && c <= 'Z') {
    return c;
  }
  return std::nullopt;
}

// The elements' own limits, whatever the form: what SGP4 can start from.
std::string range_error(const ElementSet& set) {
  if (!(set.mean_motion > 0)) {
    return "the mean motion " + number_text(set.mean_motion) + " revolutions a day is not positive";
  }
  // 17.06 revolutions a day is an orbit at the surface, semi-major axis one
  // Earth radius: past it the whole orbit lies underground. The margin
  // covers the Kozai and Brouwer mean motions' difference.
  if (!(set.mean_motion <= kMostMeanMotion)) {
    return "the mean motion " + number_text(set.mean_motion) + " revolutions a day is more than " +
           number_text(kMostMeanMotion) + ", which no orbit above the Earth has";
  }
  if (!(set.eccentricity >= 0 && set.eccentricity < 1)) {
    return "the eccentricity " + number_text(set.eccentricity) + " is not 0 to below 1";
  }
  if (!(set.inclination >= 0 && set.inclination <= 180)) {
    return "the inclination " + number_text(set.inclination) + " degrees is not 0 to 180";
  }
  for (const auto& [value, what] :
       {std::pair{set.raan, "the right ascension of the node"},
        std::pair{set.argument_of_perigee, "the argument of perigee"},
        std::pair{set.mean_anomaly, "the mean anomaly"}, std::pair{set.bstar, "BSTAR"},
        std::pair{set.mean_motion_dot, "the mean motion's first derivative"},
        std::pair{set.mean_motion_ddot, "the mean motion's second derivative"}}) {
    if (!std::isfinite(value)) {
      return std::string(what) + " is not a finite number";
    }
  }
  return {};
}

std::string too_long_line(std::size_t line) {
  return "line " + std::to_string(line) + " is longer than " + std::to_string(kLongestLine) +
         " bytes, which no line of an element file is";
}

}  // namespace lookangle::sky::reader
