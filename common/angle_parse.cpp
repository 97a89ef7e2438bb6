#include "common/angle_parse.h"

#include <fast_float/fast_float.h>

#include <cstdint>
#include <system_error>

#include "common/text.h"

namespace lookangle {

namespace {

constexpr int kEnd = -1;

// The character at `pos` as 0..255, or kEnd past the text.
int char_at(std::string_view text, std::size_t pos) noexcept {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : kEnd;
}

void skip_digits(std::string_view text, std::size_t& pos) noexcept {
  while (is_digit(char_at(text, pos))) {
    ++pos;
  }
}

// A run of digits read as a signed 16-bit value: reduced modulo 65536 and
// taken as two's complement. An empty run is 0.
double integer_field(std::string_view text, std::size_t& pos) noexcept {
  std::uint16_t value = 0;
  for (; is_digit(char_at(text, pos)); ++pos) {
    value = static_cast<std::uint16_t>(value * 10U + static_cast<unsigned>(text[pos] - '0'));
  }
  return static_cast<std::int16_t>(value);
}

// Digits, then optionally a point and more digits. Without any digit the value is 0.
double decimal_field(std::string_view text, std::size_t& pos) noexcept {
  const std::size_t start = pos;
  skip_digits(text, pos);
  if (char_at(text, pos) == '.') {
    ++pos;
    skip_digits(text, pos);
  }
  // Correctly rounded and independent of the locale; a point alone has no digits and is 0.
  double value = 0;
  if (fast_float::from_chars(text.data() + start, text.data() + pos, value,
                             fast_float::chars_format::fixed)
          .ec != std::errc{}) {
    value = 0;
  }
  return value;
}

}  // namespace

AngleParse parse_angle(std::string_view text) noexcept {
  std::size_t pos = 0;
  if (char_at(text, pos) == '-') {
    ++pos;
  }
  double value = integer_field(text, pos);
  if (char_at(text, pos) == ':') {
    ++pos;
    value += integer_field(text, pos) / 60.0;
    if (char_at(text, pos) == ':') {
      ++pos;
      value += decimal_field(text, pos) / 3600.0;
    } else if (char_at(text, pos) == '.') {
      value += decimal_field(text, pos) / 60.0;
    }
  } else if (char_at(text, pos) == '.') {
    value += decimal_field(text, pos);
  }

  switch (char_at(text, pos)) {
    case kEnd:
    case '\n':
    case 'N':
    case 'n':
    case 'W':
    case 'w':
      break;
    case 'E':
    case 'e':
    case 'S':
    case 's':
      value = -value;
      break;
    default:
      return {false, 0.0, pos};
  }
  if (char_at(text, 0) == '-') {
    value = -value;
  }
  return {true, value, pos};
}

}  // namespace lookangle
