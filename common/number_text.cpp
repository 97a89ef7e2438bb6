/*
 * Turns doubles into text through one of two back ends fixed at compile time: the fmt_numbers
 * helpers when LOOKANGLE_NUMBERS_FROM_FMT is defined, std::to_chars otherwise. The functions that
 * return or extend a string manage the space themselves; those given [first, last) write into the
 * caller's memory, add no terminating null and return the end of the text, which the caller needs
 * to know its length.
 */
#include "common/number_text.h"

#include <stdexcept>

#ifdef LOOKANGLE_NUMBERS_FROM_FMT
#include <algorithm>

#include "common/number_text_fmt.h"
#else
#include <array>
#include <charconv>
#endif

namespace lookangle {

#ifdef LOOKANGLE_NUMBERS_FROM_FMT

std::string shortest_text(double value) { return fmt_numbers::shortest(value); }

void append_shortest(std::string& out, double value) { out += fmt_numbers::shortest(value); }

char* write_shortest(char* first, char* last, double value) {
  const std::string text = fmt_numbers::shortest(value);
  // Checked before the copy, so a text that is too long throws with the caller's range still
  // untouched.
  if (text.size() > static_cast<std::size_t>(last - first)) {
    throw std::logic_error("a number does not fit its text buffer");
  }
  return std::copy(text.begin(), text.end(), first);
}

std::string shortest_fixed_text(double value) { return fmt_numbers::shortest_fixed(value); }

char* write_scientific(char* first, char* last, double value, int precision) {
  const std::string text = fmt_numbers::scientific(value, precision);
  if (text.size() > static_cast<std::size_t>(last - first)) {
    throw std::logic_error("a number does not fit its text buffer");
  }
  return std::copy(text.begin(), text.end(), first);
}

#else

namespace {

// Enough for every double in every form below (the longest fixed one, of
// DBL_MAX, has 309 digits) at the precisions the programs ask for.
constexpr std::size_t kLongest = 400;

// `format` is passed on as it stands: left empty it selects the to_chars overload that picks the
// shorter notation, with chars_format::fixed the one that keeps to fixed.
template <typename... Format>
void append_chars(std::string& out, double value, Format... format) {
  std::array<char, kLongest>
      buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  if (result.ec != std::errc{}) {
    throw std::logic_error("a number does not fit its text buffer");
  }
  // to_chars writes no null, so the length comes from result.ptr, one past the last character.
  out.append(buffer.data(), result.ptr);
}

}  // namespace

std::string shortest_text(double value) {
  std::string out;
  append_chars(out, value);
  return out;
}

void append_shortest(std::string& out, double value) { append_chars(out, value); }

#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
// Compiled under the exact opposite of the header's condition for its inline version; if the two
// drift apart, the function is defined twice or not at all.
char* write_shortest(char* first, char* last, double value) {
  const auto result = std::to_chars(first, last, value);
  if (result.ec != std::errc{}) {
    throw std::logic_error("a number does not fit its text buffer");
  }
  return result.ptr;
}
#endif

// The text can be far longer than shortest_text's: 1e20 gives 21 characters here, against the five
// of "1e+20".
std::string shortest_fixed_text(double value) {
  std::string out;
  append_chars(out, value, std::chars_format::fixed);
  return out;
}

// The room needed grows with `precision`: at 6, a text such as "-1.234568e-300" takes 14 bytes.
char* write_scientific(char* first, char* last, double value, int precision) {
  const auto result = std::to_chars(first, last, value, std::chars_format::scientific, precision);
  if (result.ec != std::errc{}) {
    throw std::logic_error("a number does not fit its text buffer");
  }
  return result.ptr;
}

#endif

}  // namespace lookangle
