#pragma once

#include <string>
#include <string_view>

namespace lookangle::dish {

// What an angle given to dishpoint stands for; each kind has its own letters
// and range.
enum class AngleKind {
  longitude,    // E or W, at most 360° either way; returned east positive in (-180, 180]
  latitude,     // N or S, at most 90°; north positive
  declination,  // E or W required, at most 180°; east positive
  mask,         // no letter; its range is the option's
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

// Degree, minute and second marks are taken as people paste them (19.2°E,
// 51°30'N, 0°7'12"W), and a UTF-8 byte-order mark before the text is skipped.
AngleValue check_angle(std::string_view given, AngleKind kind);

}  // namespace lookangle::dish
