#pragma once

#include <string>
#include <string_view>

namespace geosync::dish {

// What an angle given to dishpoint stands for; each kind has its own letters
// and range.
enum class AngleKind {
  longitude,    // E or W, at most 360° either way; returned east positive in (-180, 180]
  latitude,     // N or S, at most 90°; north positive
  declination,  // E or W required, at most 180°; east positive
  mask,         // no letter, -10° to 90°
};

// An angle in lookangle's grammar, checked as dishpoint checks it: text after
// the letter, whole degrees of more than three digits, minutes or seconds of
// 60 or more, a letter of the wrong kind and a value out of range are errors.
// `error` is empty on success, else says what is wrong ("unexpected "X" at
// column 3").
struct AngleValue {
  double degrees = 0;
  std::string error;
};

AngleValue check_angle(std::string_view text, AngleKind kind);

// The text quoted as given, for a message: "12X" (bytes below 0x20 and 0x7F as \xHH).
std::string quoted(std::string_view text);

}  // namespace geosync::dish
