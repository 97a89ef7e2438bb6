#pragma once

// One root finder and one search for a least, for the searches of sky/.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace lookangle::sky {

// How find_root treats a value of exactly 0.
enum class ExactZero {
  // A root: the search ends at it and returns it.
  is_root,
  // The positive side of the sign: the search narrows the bracket to the
  // tolerance whatever zeros it meets, and returns the bracket's end where
  // f ≥ 0 (an arc's end that is clear of the horizon, not one that fails it).
  is_positive,
};

// One step of Brent's method from the best estimate b toward the zero
// bracketed by b and c (a the estimate before b): the secant or inverse
// quadratic step when it falls well inside the bracket and shrinks fast
// enough, else bisection. `d` is the last step, `e` the one before; both are
// updated.
inline void brent_step(double a, double b, double c, double fa, double fb, double fc, double tol,
                       double& d, double& e) {
  const double m = (c - b) / 2;
  if (std::fabs(e) < tol || std::fabs(fa) <= std::fabs(fb)) {
    d = m;
    e = m;
    return;
  }
  const double s = fb / fa;
  double p = 0;
  double q = 0;
  if (a == c) {  // secant
    p = 2 * m * s;
    q = 1 - s;
  } else {  // inverse quadratic through a, b and c
    const double qa = fa / fc;
    const double r = fb / fc;
    p = s * (2 * m * qa * (qa - r) - (b - a) * (r - 1));
    q = (qa - 1) * (r - 1) * (s - 1);
  }
  if (p > 0) {
    q = -q;
  } else {
    p = -p;
  }
  if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
    e = d;
    d = p / q;
  } else {
    d = m;
    e = m;
  }
}

// A zero of f in [a, b], where f(a) = fa and f(b) = fb are of opposite signs
// (as `zero` takes a 0), to within `tolerance` (in x): Brent's method (Brent,
// "Algorithms for Minimization without Derivatives", 1973, chapter 4), secant
// and inverse quadratic steps kept inside the bracket, bisection when they
// fall outside or shrink too slowly. Each step evaluates f once.
template <typename F>
double find_root(const F& f, double a, double b, double fa, double fb, double tolerance,
                 ExactZero zero) {
  const bool stop_at_zero = zero == ExactZero::is_root;
  if (stop_at_zero && fa == 0) {
    return a;
  }
  // b is the best estimate, c the other end of the bracket, a the estimate before b.
  double c = a;
  double fc = fa;
  double d = b - a;  // the last step
  double e = d;      // the step before it
  for (int i = 0; i < 200 && !(stop_at_zero && fb == 0); ++i) {
    if ((fb >= 0) == (fc >= 0)) {  // keep the zero between b and c
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol = 2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + tolerance / 2;
    const double m = (c - b) / 2;
    if (std::fabs(m) <= tol) {
      break;
    }
    brent_step(a, b, c, fa, fb, fc, tol, d, e);
    a = b;
    fa = fb;
    b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
    fb = f(b);
  }
  return stop_at_zero || fb >= 0 ? b : c;
}

// The least of f over [a, b], where f falls then rises, to within
// `tolerance` (in x): golden-section search, which needs no smoothness at
// the least (a V-shaped one is found as well). Returns x and f(x) there;
// nothing once `give_up(a, b, least)` holds of a bracket [a, b] the search
// has come to and the least value found in it so far, for a caller that
// wants the least only where it may be small. Every later bracket lies
// within that one, and so does the x the search would have returned.
template <typename F, typename GiveUp>
std::optional<std::pair<double, double>> find_least_unless(const F& f, double a, double b,
                                                           double tolerance,
                                                           const GiveUp& give_up) {
  const double golden = (3 - std::sqrt(5.0)) / 2;  // the smaller golden ratio part, 0.382
  double x1 = a + golden * (b - a);
  double x2 = b - golden * (b - a);
  double f1 = f(x1);
  double f2 = f(x2);
  while (b - a > tolerance) {
    if (give_up(a, b, std::fmin(f1, f2))) {
      return std::nullopt;
    }
    if (f1 < f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = a + golden * (b - a);
      f1 = f(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = b - golden * (b - a);
      f2 = f(x2);
    }
  }
  return f1 < f2 ? std::pair{x1, f1} : std::pair{x2, f2};
}

template <typename F>
std::pair<double, double> find_least(const F& f, double a, double b, double tolerance) {
  return *find_least_unless(f, a, b, tolerance, [](double, double, double) { return false; });
}

}  // namespace lookangle::sky
