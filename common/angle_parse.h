#pragma once

#include <cstddef>
#include <string_view>

namespace lookangle {

// The outcome of parsing one angle text.
struct AngleParse {
  bool accepted;
  double degrees;   // when accepted: north and west positive, south and east negative
  std::size_t end;  // index where the number ends: the letter's, or the rejected character's
};

// Parses an angle written as {-}deg{.frac}, {-}deg:min{.frac} or
// {-}deg:min:sec{.frac}, each optionally followed by a compass letter. The
// letters N and W keep the sign, E and S reverse it, and a leading minus
// reverses it once more. Empty number fields count as 0; degrees and whole
// minutes are 16-bit fields that wrap ("40000" is -25536). Decimal fields take
// no exponent, and their conversion does not depend on the locale. A newline
// or the end of the text ends the angle like N; whatever follows an accepted
// letter is ignored. Every byte of `text` counts, a NUL included.
AngleParse parse_angle(std::string_view text) noexcept;

}  // namespace lookangle
