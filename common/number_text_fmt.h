#pragma once

// The layout of number_text.h from the fmt library's digits, for C++
// libraries without std::to_chars for double. Header-only, so that a native
// build's tests can hold it to std::to_chars wherever fmt is installed.
#include <cmath>
#include <string>
#include <string_view>

#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#include <fmt/format.h>

namespace lookangle::fmt_numbers {

// A finite double as its shortest round-trip digits: value = ±digits × 10^exponent,
// `digits` without leading or trailing zeros ("0" for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// fmt's shortest form ("1.2345678901234568e+17", "0.0001", "1e+20") read
// back into its digits and exponent.
inline Decimal shortest_decimal(double value) {
  const std::string text = fmt::format("{}", value);
  Decimal decimal;
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '-') {
    decimal.negative = true;
    rest.remove_prefix(1);
  }
  int point = -1;  // digits before the point, when there is one
  std::size_t at = 0;
  for (; at < rest.size() && rest[at] != 'e'; ++at) {
    if (rest[at] == '.') {
      point = static_cast<int>(decimal.digits.size());
    } else {
      decimal.digits += rest[at];
    }
  }
  int exponent = 0;
  if (at < rest.size()) {
    const bool minus = rest[at + 1] == '-';
    for (std::size_t i = at + 2; i < rest.size(); ++i) {
      exponent = exponent * 10 + (rest[i] - '0');
    }
    exponent = minus ? -exponent : exponent;
  }
  const int before = point < 0 ? static_cast<int>(decimal.digits.size()) : point;
  // value = 0.digits × 10^(before + exponent), i.e. digits × 10^(that − size)
  std::size_t lead = 0;
  while (lead + 1 < decimal.digits.size() && decimal.digits[lead] == '0') {
    ++lead;
  }
  decimal.digits.erase(0, lead);
  int scale = before - static_cast<int>(lead) + exponent;
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
    decimal.digits.pop_back();
  }
  if (decimal.digits == "0") {
    decimal.exponent = 0;
    return decimal;
  }
  decimal.exponent = scale - static_cast<int>(decimal.digits.size());
  return decimal;
}

// The fixed form of `value`, whose shortest digits are `decimal`. Where
// those digits stand left of zeros (a whole number), every text of that
// length reads back alike and std::to_chars writes the one nearest the
// value: its exact digits.
inline std::string fixed_layout(double value, const Decimal& decimal) {
  if (decimal.exponent > 0) {
    return fmt::format("{:.0f}", value);
  }
  std::string out = decimal.negative ? "-" : "";
  // Digits before the point: negative when zeros stand between it and the digits.
  const int before = static_cast<int>(decimal.digits.size()) + decimal.exponent;
  if (decimal.exponent == 0) {
    out += decimal.digits;
  } else if (before > 0) {
    const auto point = static_cast<std::size_t>(before);
    out.append(decimal.digits, 0, point);
    out += '.';
    out.append(decimal.digits, point);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-before), '0');
    out += decimal.digits;
  }
  return out;
}

inline std::string scientific_layout(const Decimal& decimal) {
  std::string out = decimal.negative ? "-" : "";
  out += decimal.digits.front();
  if (decimal.digits.size() > 1) {
    out += '.';
    out.append(decimal.digits, 1);
  }
  const int exponent = decimal.exponent + static_cast<int>(decimal.digits.size()) - 1;
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) {
    out += '0';
  }
  out += std::to_string(magnitude);
  return out;
}

// inf, -inf, nan and -nan as std::to_chars writes them; empty for a finite value.
inline std::string special(double value) {
  if (std::isnan(value)) {
    return std::signbit(value) ? "-nan" : "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  return {};
}

inline std::string shortest(double value) {
  if (std::string text = special(value); !text.empty()) {
    return text;
  }
  const Decimal decimal = shortest_decimal(value);
  std::string fixed = fixed_layout(value, decimal);
  std::string scientific = scientific_layout(decimal);
  return scientific.size() < fixed.size() ? scientific : fixed;
}

inline std::string shortest_fixed(double value) {
  if (std::string text = special(value); !text.empty()) {
    return text;
  }
  return fixed_layout(value, shortest_decimal(value));
}

inline std::string scientific(double value, int precision) {
  if (std::string text = special(value); !text.empty()) {
    return text;
  }
  return fmt::format("{:.{}e}", value, precision);
}

}  // namespace lookangle::fmt_numbers
