#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lookangle::dish {

// What an angle given to dishpoint stands for; each kind has its own letters
// and range.
enum class AngleKind {
  longitude,    // E or W, at most 360° either way; returned east positive in (-180, 180]
  latitude,     // N or S, at most 90°; north positive
  declination,  // E or W, at most 180°; east positive
  mask,         // no letter; its range is the option's
};

// How a longitude or a declination written without E or W counts. Maps, GPS
// and ISO 6709 count east positive, lookangle west positive: a bare number
// other than zero is refused unless the run says which (--positive).
enum class BareSign {
  refused,
  east,  // 28.2 is 28.2E, -2.24 is 2.24W
  west,  // 28.2 is 28.2W, -2.24 is 2.24E (lookangle's reading)
};

// An angle in lookangle's grammar, checked as dishpoint checks it: text after
// the letter, whole degrees of more than three digits, minutes or seconds of
// 60 or more, a letter of the wrong kind and a value out of range are errors.
// `error` is empty on success, else says what is wrong ("unexpected "X" at
// column 3").
struct AngleValue {
  double degrees = 0;
  std::string error;
  bool bare = false;  // refused only for want of E or W
};

// Degree, minute and second marks are taken as people paste them (19.2°E,
// 51°30'N, 0°7'12"W), and a UTF-8 byte-order mark before the text is skipped.
// A longitude or declination without its letter counts as `bare` says; a
// refusal's error says how to write it: "write 28.2E or 28.2W, or say
// --positive=east".
AngleValue check_angle(std::string_view given, AngleKind kind, BareSign bare = BareSign::refused);

// Whether check_angle refuses `given` at its first byte, whatever its kind:
// a text that starts with a letter (a satellite's name) is no angle, and is
// told so without the message nobody reads being built.
bool plainly_no_angle(std::string_view given);

// The advice for an angle written with a decimal comma, when with a point
// it is one of `kind` (or lacks only its E or W): "51,5N" gives "write
// 51.5N (a point, not a comma)". None for any other text.
std::optional<std::string> angle_comma_advice(std::string_view given, AngleKind kind);

}  // namespace lookangle::dish
