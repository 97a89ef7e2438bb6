/*
 * Reads a number in two steps: a check of the whole text's form, then fast_float for the value.
 * The comma functions stand apart: one mends the text and the other words the advice, and neither
 * checks that the result reads as a number.
 */
#include "common/decimal.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <system_error>

namespace lookangle {

namespace {

bool is_sign(std::string_view text, std::size_t at) {
  return at < text.size() && (text[at] == '+' || text[at] == '-');
}

std::size_t digits_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    ++end;
  }
  return end - at;
}

// Whether `text` is the form above, which fast_float alone would take more
// loosely (it stops at the first byte it cannot read).
bool decimal_form(std::string_view text) {
  std::size_t at = is_sign(text, 0) ? 1 : 0;
  std::size_t mantissa = digits_at(text, at);
  at += mantissa;
  if (at < text.size() && text[at] == '.') {
    // Digits on either side of the point count together, so "5." and ".5" pass and "." fails.
    const std::size_t fraction = digits_at(text, at + 1);
    mantissa += fraction;
    at += 1 + fraction;
  }
  if (mantissa == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    at += is_sign(text, at + 1) ? 2 : 1;
    const std::size_t exponent = digits_at(text, at);
    if (exponent == 0) {
      return false;
    }
    at += exponent;
  }
  return at == text.size();
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  if (!decimal_form(text)) {
    return std::nullopt;
  }
  // The form check has ruled out an empty text, so text[0] exists; from_chars by default refuses a
  // leading plus.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  double value = 0;
  const auto result = fast_float::from_chars(first, last, value, fast_float::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
    return std::nullopt;
  }
  // Adding 0.0 turns -0.0 into 0.0 and leaves other values unchanged.
  return value + 0.0;
}

std::optional<std::string> comma_made_point(std::string_view text) {
  constexpr std::size_t kLongest = 32;
  const std::size_t comma = text.find(',');
  const auto digit = [&text](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  // The order matters: the bounds tests come before digit() indexes the comma's neighbours. In
  // "0,6" the comma is at 1, its digits at 0 and 2.
  if (comma == std::string_view::npos || text.size() > kLongest || comma == 0 ||
      comma + 1 >= text.size() || !digit(comma - 1) || !digit(comma + 1) ||
      text.find(',', comma + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string mended(text);
  mended[comma] = '.';
  return mended;
}

std::string point_not_comma(std::string_view mended) {
  return "write " + std::string(mended) + " (a point, not a comma)";
}

}  // namespace lookangle
