#pragma once

#include <optional>
#include <string_view>

namespace lookangle {

// A decimal number as data files and option values write it: an optional
// sign, digits with an optional point and fraction, an optional exponent;
// correctly rounded on every C++ library, whatever the locale. Nothing else:
// no blanks, no "inf" or "nan", no hexadecimal, no magnitude beyond a
// double's. A negative zero reads as 0.
std::optional<double> read_decimal(std::string_view text);

}  // namespace lookangle
