#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

// An independent, slow, exact model of the fixed-point rule: the double's
// exact decimal expansion, rounded to 16 significant digits (ties to even),
// then rounded half up at the last printed decimal.
namespace exact_decimal {

// Decimal digits, most significant first, of an unsigned big number.
inline void multiply(std::string& digits, unsigned factor) {
  unsigned carry = 0;
  for (auto i = digits.size(); i-- > 0;) {
    const unsigned d = static_cast<unsigned>(digits[i] - '0') * factor + carry;
    digits[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  while (carry > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
}

// Adds one unit in the last place; returns the digits.
inline std::string increment(std::string digits) {
  auto i = digits.size();
  while (i > 0 && digits[i - 1] == '9') {
    digits[--i] = '0';
  }
  if (i == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[i - 1];
  }
  return digits;
}

inline std::string reference_fixed(double value, int width, int decimals) {
  std::string text = value < 0 ? "-" : "";
  if (std::isnan(value)) {
    text += "nan";
  } else if (std::isinf(value)) {
    text += "inf";
  } else {
    // |value| = mantissa × 2^power exactly.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int power = -1074;
    if (biased != 0) {
      mantissa |= std::uint64_t{1} << 52;
      power = biased - 1075;
    }
    // |value| = digits × 10^scale.
    std::string digits = std::to_string(mantissa);
    int scale = 0;
    for (; power > 0; --power) {
      multiply(digits, 2);
    }
    for (; power < 0; ++power) {
      multiply(digits, 5);
      --scale;
    }
    const auto nonzero = digits.find_first_not_of('0');
    digits = nonzero == std::string::npos ? "0" : digits.substr(nonzero);

    if (digits.size() > 16) {  // to 16 significant digits, ties to even
      const std::string rest = digits.substr(16);
      digits.resize(16);
      scale += static_cast<int>(rest.size());
      const bool above_half =
          rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
      const bool half = rest[0] == '5' && !above_half;
      if (above_half || (half && (digits.back() - '0') % 2 == 1)) {
        digits = increment(digits);
      }
    }
    // To `decimals` places, half up.
    const int shift = scale + decimals;
    if (shift >= 0) {
      digits.append(static_cast<std::size_t>(shift), '0');
    } else {
      const auto drop = static_cast<std::size_t>(-shift);
      if (drop > digits.size()) {
        digits = "0";
      } else {
        const bool up = digits[digits.size() - drop] >= '5';
        digits.resize(digits.size() - drop);
        if (digits.empty()) {
          digits = "0";
        }
        if (up) {
          digits = increment(digits);
        }
      }
    }
    const auto places = static_cast<std::size_t>(decimals);
    while (digits.size() > 1 && digits[0] == '0') {
      digits.erase(0, 1);
    }
    if (digits.size() < places + 1) {
      digits.insert(0, places + 1 - digits.size(), '0');
    }
    text += digits.substr(0, digits.size() - places);
    if (places > 0) {
      text += "." + digits.substr(digits.size() - places);
    }
  }
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace exact_decimal
