#pragma once

#include <cmath>
#include <cstdint>

// Sums and products carried exactly in doubles, without a fused
// multiply-add (which the targets may lack, or emulate one way or another).
namespace lookangle {

// A number as the unevaluated sum hi + lo.
struct TwoParts {
  double hi, lo;
};

// `v` split into halves of 26 bits, whose products are exact: Dekker's split
// ("A floating-point technique for extending the available precision",
// 1971) by 2^27 + 1.
inline TwoParts split(double v) {
  const double t = 134217729.0 * v;
  const double high = t - (t - v);
  return {high, v - high};
}

// a·b exactly, by Dekker's product (rounding to nearest, no excess
// precision: the build's rules), where it neither overflows nor falls among
// the subnormals.
inline TwoParts exact_product(double a, double b) {
  const TwoParts x = split(a);
  const TwoParts y = split(b);
  const double product = a * b;
  return {product, (((x.hi * y.hi - product) + x.hi * y.lo) + x.lo * y.hi) + x.lo * y.lo};
}

// std::fmod(x, y) for a `y` above zero, the same bits, without the library's
// bit-by-bit loop where |x / y| is below 2^52 (beyond it, and for what is
// not a finite number, std::fmod itself). With q the quotient cut to a whole
// number, x − q·y is the remainder: q·y exactly as hi + lo, x − hi is exact
// (the two are within a factor of two), and so is taking lo from that, the
// remainder being a double. q may be one too many in size, when the quotient
// rounds up to a whole number: one y back mends it, exactly too. A zero keeps
// x's sign, as fmod's does.
inline double exact_remainder(double x, double y) {
  constexpr double kExact = 4503599627370496.0;  // 2^52
  if (!(std::fabs(x) < kExact * y)) {
    return std::fmod(x, y);
  }
  const auto q = static_cast<double>(static_cast<std::int64_t>(x / y));
  const TwoParts qy = exact_product(q, y);
  double r = (x - qy.hi) - qy.lo;
  if (x > 0 && r < 0) {
    r += y;
  } else if (x < 0 && r > 0) {
    r -= y;
  }
  return r == 0 ? std::copysign(0.0, x) : r;
}

}  // namespace lookangle
