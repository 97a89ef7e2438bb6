/*
 * Reads one angle from text and gives back degrees, east and north positive, or a message saying
 * what is wrong. check_angle has parse_angle read the text first, then applies stricter rules on
 * field sizes, the letter of the kind and its range. The first check that fails decides the
 * message, and the later ones rely on where the parse stopped.
 */
#include "dishpoint/angles.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "common/angle_parse.h"
#include "sky/earth.h"

namespace geosync::dish {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits_from(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) {
    ++end;
  }
  return end - at;
}

// `at` may equal the text's size, which quotes an empty string; beyond that substr throws. Columns
// count bytes from 1, so index 2 is column 3.
std::string unexpected(std::string_view text, std::size_t at) {
  return "unexpected " + quoted(text.substr(at, 1)) + " at column " + std::to_string(at + 1);
}

// The fields' own limits, on the text as written: the grammar itself wraps
// whole degrees and minutes at 16 bits and takes minutes and seconds of any size.
std::string field_error(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t degrees = digits_from(text, at);
  if (degrees > 3) {
    return "whole degrees of more than three digits";
  }
  at += degrees;
  if (at >= text.size() || text[at] != ':') {
    return {};
  }
  ++at;
  const std::size_t minutes = digits_from(text, at);
  // The first digit settles a two-digit field: 59 passes on its 5, 60 fails on its 6. Digits after
  // a decimal point are not counted, as digits_from stops at the point.
  if (minutes > 2 || (minutes == 2 && text[at] >= '6')) {
    return "minutes of 60 or more";
  }
  at += minutes;
  if (at < text.size() && text[at] == ':') {
    ++at;
    const std::size_t seconds = digits_from(text, at);
    if (seconds > 2 || (seconds == 2 && text[at] >= '6')) {
      return "seconds of 60 or more";
    }
  }
  return {};
}

// The letters an angle of this kind takes, in both cases.
std::string_view letters_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::longitude:
    case AngleKind::declination:
      return "EeWw";
    case AngleKind::latitude:
      return "NnSs";
    case AngleKind::mask:
      return "";
  }
  return "";
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Without the cast, a UTF-8 byte from 0x80 up would be negative where char is signed and be
    // escaped as a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      std::array<char, 5> escape{};
      static_cast<void>(std::snprintf(escape.data(), escape.size(), "\\x%02X", byte));
      out += escape.data();
    } else {
      out += c;
    }
  }
  return out + "\"";
}

AngleValue check_angle(std::string_view text, AngleKind kind) {
  if (text.empty()) {
    return {0, "no angle given"};
  }
  const AngleParse parsed = parse_angle(text);
  if (!parsed.accepted || (parsed.end < text.size() && text[parsed.end] == '\n')) {
    return {0, unexpected(text, parsed.end)};
  }
  if (text.substr(0, parsed.end).find_first_of("0123456789") == std::string_view::npos) {
    return {0, "no number"};
  }
  // A character left at the stop is the letter: in 19.2E the parse ends at index 4 of 5. One more
  // after it, as in 19.2Ex, is refused at column 6.
  const bool lettered = parsed.end < text.size();
  if (lettered && parsed.end + 1 < text.size()) {
    return {0, unexpected(text, parsed.end + 1)};
  }
  if (std::string error = field_error(text); !error.empty()) {
    return {0, error};
  }
  const std::string_view letters = letters_of(kind);
  if (lettered && letters.find(text[parsed.end]) == std::string_view::npos) {
    if (letters.empty()) {
      return {0, "takes no letter, but has " + quoted(text.substr(parsed.end, 1))};
    }
    return {0, "takes " + std::string(1, letters[0]) + " or " + std::string(1, letters[2]) +
                   ", not " + quoted(text.substr(parsed.end, 1))};
  }
  if (kind == AngleKind::declination && !lettered) {
    return {0, "needs the letter E or W"};
  }

  // The grammar gives north and west positive; a zero is a plain zero.
  const double degrees = parsed.degrees + 0.0;
  switch (kind) {
    case AngleKind::longitude:
      if (std::fabs(degrees) > 360) {
        return {0, "beyond 360\u00B0"};
      }
      // Negating gives east positive: 19.2E comes from the grammar as -19.2. Adding 0.0 turns a
      // negative zero, which negating 0 gives, into a plain one.
      return {sky::normalise_longitude(-degrees) + 0.0, {}};
    case AngleKind::latitude:
      if (std::fabs(degrees) > 90) {
        return {0, "beyond 90\u00B0"};
      }
      return {degrees, {}};
    case AngleKind::declination:
      if (std::fabs(degrees) > 180) {
        return {0, "beyond 180\u00B0"};
      }
      return {-degrees + 0.0, {}};
    case AngleKind::mask:
      if (degrees < -10 || degrees > 90) {
        return {0, "outside -10\u00B0 to 90\u00B0"};
      }
      return {degrees, {}};
  }
  return {degrees, {}};
}

}  // namespace geosync::dish
