#pragma once

#include <optional>
#include <string>
#include <string_view>

// Lengths as a user types them: a decimal number and a unit, or a bare
// number in metres.
namespace lookangle {

enum class LengthUnit { bare, mm, cm, m, in, ft };

// The inch and the foot, exactly (the international yard of 1959).
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kMetresPerFoot = 0.3048;

struct Length {
  double metres;
  LengthUnit unit;  // as typed; bare when the number had none
};

struct LengthRead {
  std::optional<Length> length;  // none when the text is not a length
  // When it is not: why and how to mend it, a message without the program's
  // or the option's name: `unknown unit "yd" in "3yd": use mm, cm, m, in or ft`,
  // `write 0.6 (a point, not a comma)`.
  std::string problem;
};

// Reads a length: a decimal number as read_decimal() takes it, then,
// directly or after blanks, one of the units mm, cm, m, in and ft (any case),
// or nothing for metres. Blanks about the whole are ignored. 1 in is 0.0254 m
// and 1 ft 0.3048 m, exactly. The metres are the nearest double to the
// number's decimal value in metres for mm, cm, m and a bare number; for in
// and ft they are that of the number read, times 254 or 3048 (exact for any
// number of up to 40 significant bits), divided by 10000, rounded once more.
// A decimal comma ("0,6", "0,45m") is refused with the advice to write a
// point. The caller checks the range.
LengthRead read_length(std::string_view text);

// The unit's symbol: "mm", "cm", "m", "in", "ft"; "" for bare.
std::string_view unit_symbol(LengthUnit unit) noexcept;

// A dish's diameter over this, given as a bare number, is questioned: a
// user who typed 60 most likely meant 60 cm.
inline constexpr double kLargestBareDish = 5.0;

// The question for a bare dish diameter over kLargestBareDish, `typed` being
// the text as the user gave it: `a 60 m dish? write 60cm, or 60m if you mean
// it`. None for a diameter with a unit, or of at most kLargestBareDish
// metres, or for a text that is not a length.
std::optional<std::string> bare_dish_question(std::string_view typed);

}  // namespace lookangle
