#include "common/fixed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/number_text.h"

namespace lookangle {

namespace {

constexpr int kSignificant = 16;

// A magnitude rounded to 16 significant digits (nearest, ties to even):
// d0.d1d2...d15 × 10^exponent.
struct Significant {
  std::array<char, kSignificant> digits;
  int exponent;
};

Significant significant_digits(double magnitude) {
  // d.ddddddddddddddde±XX
  std::array<char, 32> sci{};
  const char* const end =
      write_scientific(sci.data(), sci.data() + sci.size(), magnitude, kSignificant - 1);
  Significant result{};
  result.digits[0] = sci[0];
  std::copy_n(sci.data() + 2, kSignificant - 1, result.digits.data() + 1);
  const char* const exponent = sci.data() + kSignificant + 3;  // past "e" and the sign
  std::from_chars(exponent, end, result.exponent);
  if (exponent[-1] == '-') {
    result.exponent = -result.exponent;
  }
  return result;
}

// Adds one in the last place, carrying through nines.
void increment(std::string& digits) {
  auto i = digits.size();
  while (i > 0 && digits[i - 1] == '9') {
    digits[--i] = '0';
  }
  if (i == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[i - 1];
  }
}

// The digits of the magnitude × 10^decimals, rounded half up at the units:
// digit i has the weight 10^(exponent - i), and those down to 10^-decimals are kept.
std::string scaled_digits(const Significant& value, int decimals) {
  const int keep = value.exponent + 1 + decimals;
  std::string scaled;
  if (keep <= 0) {
    scaled.push_back(keep == 0 && value.digits[0] >= '5' ? '1' : '0');
    return scaled;
  }
  const auto kept = static_cast<std::size_t>(std::min(keep, kSignificant));
  scaled.append(value.digits.data(), kept);
  scaled.append(static_cast<std::size_t>(keep) - kept, '0');
  if (kept < value.digits.size() && value.digits[kept] >= '5') {
    increment(scaled);
  }
  return scaled;
}

}  // namespace

std::string format_fixed(double value, int width, int decimals) {
  if (width < 0 || decimals < 0) {
    throw std::invalid_argument("format_fixed: negative width or number of decimals");
  }
  std::string text;
  if (value < 0) {
    text.push_back('-');
  }
  if (std::isnan(value)) {
    text.append("nan");
  } else if (std::isinf(value)) {
    text.append("inf");
  } else {
    std::string scaled = scaled_digits(significant_digits(std::fabs(value)), decimals);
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

}  // namespace lookangle
