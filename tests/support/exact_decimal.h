#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// An independent, slow, exact model of the fixed-point rule: the double's
// exact decimal expansion, rounded to 16 significant digits (ties to even),
// then rounded half up at the last printed decimal.
namespace exact_decimal {

// An unsigned big number in limbs of nine decimal digits, least significant
// first, multiplied in place by `factor` (at most 2^32).
inline void multiply(std::vector<std::uint32_t>& limbs, std::uint64_t factor) {
  constexpr std::uint64_t kBase = 1000000000;
  std::uint64_t carry = 0;
  for (auto& limb : limbs) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % kBase);
    carry = product / kBase;
  }
  for (; carry > 0; carry /= kBase) {
    limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
  }
}

// The decimal digits of a big number, most significant first.
inline std::string digits_of(const std::vector<std::uint32_t>& limbs) {
  std::string digits;
  for (auto i = limbs.size(); i-- > 0;) {
    std::string limb = std::to_string(limbs[i]);
    if (i + 1 < limbs.size()) {
      limb.insert(0, 9 - limb.size(), '0');
    }
    digits += limb;
  }
  return digits;
}

// The sum of two decimal digit strings, worked column by column from the right.
inline std::string add(const std::string& a, const std::string& b) {
  std::string sum;
  int carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
    const int da = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    const int column = da + db + carry;
    sum.push_back(static_cast<char>('0' + column % 10));
    carry = column / 10;
  }
  return {sum.rbegin(), sum.rend()};
}

// One unit more in the last place, as the sum with "1".
inline std::string increment(const std::string& digits) { return add(digits, "1"); }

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
    // |value| = digits × 10^scale, the powers of two and five taken in steps
    // as large as the 64-bit products allow.
    std::vector<std::uint32_t> limbs{static_cast<std::uint32_t>(mantissa % 1000000000),
                                     static_cast<std::uint32_t>(mantissa / 1000000000 % 1000000000),
                                     static_cast<std::uint32_t>(mantissa / 1000000000000000000)};
    int scale = 0;
    for (; power >= 32; power -= 32) {
      multiply(limbs, std::uint64_t{1} << 32);
    }
    if (power > 0) {
      multiply(limbs, std::uint64_t{1} << power);
    }
    for (; power <= -13; power += 13) {
      multiply(limbs, 1220703125);  // 5^13: 2^-13 is 5^13 × 10^-13
      scale -= 13;
    }
    for (; power < 0; ++power) {
      multiply(limbs, 5);
      --scale;
    }
    std::string digits = digits_of(limbs);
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
