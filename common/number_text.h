#pragma once

#include <charconv>
#include <cstddef>
#include <string>

// Doubles as text, the same characters on every target. Where the C++
// library has std::to_chars for double it writes them; where it has not
// (the libc++ of Debian's emscripten), the fmt library's shortest
// round-trip digits are laid out by the same rules (number_text_fmt.h).
namespace lookangle {

// The shortest text that reads back to the same double, in fixed or
// scientific notation, whichever is shorter (fixed when they tie), as
// std::to_chars(first, last, value) writes it: "0.1", "1e+20", "1.5e-07",
// "-0", "inf", "nan".
std::string shortest_text(double value);

// Appends shortest_text(value) to `out`.
void append_shortest(std::string& out, double value);

// The longest shortest_text of any double: "-2.2250738585072014e-308".
inline constexpr std::size_t kShortestLongest = 24;

// Writes shortest_text(value) into [first, last), which holds at least
// kShortestLongest bytes, and returns the end of the text. Inline where the
// C++ library says it has std::to_chars for double, as a record writes many.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline char* write_shortest(char* first, char* last, double value) {
  return std::to_chars(first, last, value).ptr;
}
#else
char* write_shortest(char* first, char* last, double value);
#endif

// The shortest round-trip digits in fixed notation ("0.00000015"), as
// std::to_chars(first, last, value, std::chars_format::fixed) writes them.
std::string shortest_fixed_text(double value);

// `value` rounded to `precision` digits after the point in scientific
// notation, correctly rounded (nearest, ties to even): "1.234568e+05", as
// std::to_chars(first, last, value, std::chars_format::scientific, precision)
// writes it into [first, last). Returns the end of the text; throws
// std::logic_error when it does not fit.
char* write_scientific(char* first, char* last, double value, int precision);

}  // namespace lookangle
