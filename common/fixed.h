#pragma once

#include <cstddef>
#include <string>

namespace lookangle {

// Fixed-point text of `value` with `decimals` digits after the point,
// right-aligned in at least `width` characters: the behaviour of "%W.Df".
//
// The rounding is exact for every finite double and does not follow the C
// library's printf: the value is first rounded to 16 significant digits
// (nearest, ties to even), then that digit string is rounded half up (away
// from zero) at the last printed decimal. So 2.675 gives "2.68" and 0.125
// gives "0.13" with two decimals. A negative value that rounds to zero keeps
// its minus sign ("-0.00"); negative zero prints none. Infinities and NaN
// print as "inf", "-inf" and "nan". Throws std::invalid_argument when `width`
// or `decimals` is negative.
std::string format_fixed(double value, int width, int decimals);

// The quick path of format_fixed(value, 0, decimals), by integer arithmetic,
// for the sizes a look's figures have (zero, and from 1e-7 to under 1e15,
// with some of the sixteen digits past the last decimal): the same text bit
// for bit, but no minus sign where it reads as zero ("0.00"). Writes it to
// end at `end`, with kQuickFixedRoom characters of room before it, and
// returns its first character; nullptr outside that range (format_fixed's).
inline constexpr std::size_t kQuickFixedRoom = 24;  // a sign, 16 digits, a point, a zero
char* write_fixed_quick(char* end, double value, int decimals);

}  // namespace lookangle
