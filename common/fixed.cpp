#include "fixed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace geosync {

namespace {

constexpr int kSignificant = 16;

}  // namespace

std::string format_fixed(double value, int width, int decimals) {
  std::string text;
  if (value < 0) {
    text.push_back('-');
  }
  if (std::isnan(value)) {
    text.append("nan");
  } else if (std::isinf(value)) {
    text.append("inf");
  } else {
    // d.ddddddddddddddde±XX: the magnitude to 16 significant digits.
    std::array<char, 32> sci{};
    const auto end = std::to_chars(sci.data(), sci.data() + sci.size(), std::fabs(value),
                                   std::chars_format::scientific, kSignificant - 1)
                         .ptr;
    std::array<char, kSignificant> digits{};
    digits[0] = sci[0];
    std::copy_n(sci.data() + 2, kSignificant - 1, digits.data() + 1);
    const char* exponent_text = sci.data() + kSignificant + 3;  // past "e" and the sign
    int exponent = 0;
    std::from_chars(exponent_text, end, exponent);
    if (exponent_text[-1] == '-') {
      exponent = -exponent;
    }

    // Digit i has the weight 10^(exponent - i); those down to 10^-decimals are
    // kept. `scaled` becomes the digits of |value| × 10^decimals, rounded half up.
    const int keep = exponent + 1 + decimals;
    std::string scaled;
    if (keep <= 0) {
      scaled.push_back(keep == 0 && digits[0] >= '5' ? '1' : '0');
    } else {
      const auto kept = static_cast<std::size_t>(std::min(keep, kSignificant));
      scaled.append(digits.data(), kept);
      scaled.append(static_cast<std::size_t>(keep) - kept, '0');
      if (kept < digits.size() && digits[kept] >= '5') {
        auto i = scaled.size();
        while (i > 0 && scaled[i - 1] == '9') {
          scaled[--i] = '0';
        }
        if (i == 0) {
          scaled.insert(scaled.begin(), '1');
        } else {
          ++scaled[i - 1];
        }
      }
    }
    const auto places = static_cast<std::size_t>(decimals);
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    if (scaled.size() < places + 1) {
      scaled.insert(0, places + 1 - scaled.size(), '0');  // a zero integer part
    }
    text.append(scaled, 0, scaled.size() - places);
    if (places > 0) {
      text.push_back('.');
      text.append(scaled, scaled.size() - places, places);
    }
  }
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace geosync
