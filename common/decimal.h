#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lookangle {

// A decimal number as data files and option values write it: an optional
// sign, digits with an optional point and fraction, an optional exponent;
// correctly rounded on every C++ library, whatever the locale. Nothing else:
// no blanks, no "inf" or "nan", no hexadecimal, no magnitude beyond a
// double's. A negative zero reads as 0.
std::optional<double> read_decimal(std::string_view text);

// A number written with a decimal comma, as much of Europe writes it: the
// text with its one comma, which stands between two digits, made a point
// ("0,6" gives "0.6", "51,5N" "51.5N", "10,5:3" "10.5:3"); none for a text
// without such a comma, with another comma, or of more than 32 bytes (a
// message never grows with its input).
std::optional<std::string> comma_made_point(std::string_view text);

// The advice for a number written with a decimal comma, given the text
// mended: "write 0.6 (a point, not a comma)".
std::string point_not_comma(std::string_view mended);

// The advice for `text` when it is a number written with a decimal comma:
// when the text mended is one that `reads` takes (a predicate on a
// std::string_view), point_not_comma's advice; else none. Every number a
// command line takes says so through this one rule.
template <class Reads>
std::optional<std::string> decimal_comma_advice(std::string_view text, Reads&& reads) {
  const std::optional<std::string> mended = comma_made_point(text);
  if (!mended || !reads(std::string_view(*mended))) {
    return std::nullopt;
  }
  return point_not_comma(*mended);
}

}  // namespace lookangle
