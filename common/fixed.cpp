#include "common/fixed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/exact_arithmetic.h"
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

// 10^0 to 10^22, every one exact as a double, and 10^0 to 10^19 as integers.
constexpr std::array<double, 23> kPowers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::array<std::uint64_t, 20> kWholePowers{1,
                                                     10,
                                                     100,
                                                     1000,
                                                     10000,
                                                     100000,
                                                     1000000,
                                                     10000000,
                                                     100000000,
                                                     1000000000,
                                                     10000000000,
                                                     100000000000,
                                                     1000000000000,
                                                     10000000000000,
                                                     100000000000000,
                                                     1000000000000000,
                                                     10000000000000000,
                                                     100000000000000000,
                                                     1000000000000000000,
                                                     10000000000000000000U};

// The integer nearest hi + lo (an exact product, 1 ≤ hi < 2^54), ties to even.
std::uint64_t nearest_whole(double hi, double lo) {
  constexpr double kTwo52 = 4503599627370496.0;
  // Below 2^52 adding and taking off 2^52 rounds to a whole number, ties to
  // even; from 2^52 on every double is one. Either way hi − n is exact.
  const double n = hi < kTwo52 ? (hi + kTwo52) - kTwo52 : hi;
  const double d = hi - n;
  const auto m = static_cast<std::uint64_t>(n);
  // The exact value's part past m, as far as the choice needs it. Where
  // 0 < |d| < 1/2, d is a whole number of hi's last places and lo at most
  // half of one, so m is nearest.
  double past = 0;
  if (d == 0) {
    past = lo;
  } else if (d == 0.5 || d == -0.5) {
    past = lo == 0 ? d : (lo > 0 ? d + 0.25 : d - 0.25);
  } else {
    return m;
  }
  if (past > 0.5) {
    return m + 1;
  }
  if (past < -0.5) {
    return m - 1;
  }
  if (past == 0.5) {
    return m % 2 == 0 ? m : m + 1;
  }
  if (past == -0.5) {
    return m % 2 == 0 ? m : m - 1;
  }
  return m;
}

// A magnitude's 16 significant digits (nearest, ties to even) as a whole
// number d0 d1 ... d15, and the exponent of d0, from the exact product of
// the magnitude and a power of ten; none past 1e-7 to under 1e15.
struct Sixteen {
  std::uint64_t digits;
  int exponent;
};

std::optional<Sixteen> sixteen_digits(double magnitude) {
  if (!(magnitude >= 1e-7 && magnitude < 1e15)) {
    return std::nullopt;
  }
  int exponent = 0;  // first estimated, then set right by the digits' count
  while (exponent < 14 && magnitude >= kPowers[static_cast<std::size_t>(exponent) + 1]) {
    ++exponent;
  }
  while (exponent <= 0 && exponent > -7 &&
         magnitude * kPowers[static_cast<std::size_t>(-exponent)] < 1) {
    --exponent;
  }
  for (int tries = 0; tries < 3; ++tries) {
    const int scale = 15 - exponent;
    if (scale < 0 || scale > 22) {
      return std::nullopt;
    }
    const TwoParts product = exact_product(magnitude, kPowers[static_cast<std::size_t>(scale)]);
    const std::uint64_t digits = nearest_whole(product.hi, product.lo);
    if (digits >= kWholePowers[16]) {
      ++exponent;  // a carry into a seventeenth digit: one place up
    } else if (digits < kWholePowers[15]) {
      --exponent;
    } else {
      return Sixteen{digits, exponent};
    }
  }
  return std::nullopt;
}

// Writes the text of `scaled` (the magnitude × 10^decimals, rounded) with
// its point, and a minus sign for a negative `value` that does not read as
// zero, to end at `end`; returns the text's first character.
char* write_scaled(char* end, double value, std::uint64_t scaled, int decimals) {
  const bool zero = scaled == 0;
  char* first = end;
  const auto digit = [&first, &scaled] {
    *--first = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  };
  for (int place = 0; place < decimals; ++place) {
    digit();
  }
  if (decimals > 0) {
    *--first = '.';
  }
  do {  // the whole part, "0" at least
    digit();
  } while (scaled != 0);
  if (value < 0 && !zero) {
    *--first = '-';
  }
  return first;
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

// The sixteen digits, then half up at the last decimal, as format_fixed
// rounds: by integer arithmetic from the exact product.
char* write_fixed_quick(char* end, double value, int decimals) {
  if (decimals < 0 || decimals > 15) {
    return nullptr;
  }
  if (value == 0) {
    return write_scaled(end, value, 0, decimals);
  }
  const std::optional<Sixteen> sixteen = sixteen_digits(std::fabs(value));
  if (!sixteen) {
    return nullptr;
  }
  // The digits past the last decimal dropped, half up on the first of them.
  const int dropped = 15 - sixteen->exponent - decimals;
  if (dropped <= 0) {
    return nullptr;
  }
  std::uint64_t scaled = 0;
  if (dropped <= 16) {
    const std::uint64_t kept =
        sixteen->digits / kWholePowers[static_cast<std::size_t>(dropped) - 1];
    scaled = kept / 10 + (kept % 10 >= 5 ? 1 : 0);
  }
  return write_scaled(end, value, scaled, decimals);
}

}  // namespace lookangle
