#include "sky/sgp4.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "common/angle_unit.h"
#include "sky/sidereal.h"

// Each formula keeps the grouping of the published equations: the
// verification states hold to about 1e-7 km only when the roundings are the
// same. Integer powers are written as products, so that they round the same
// with every C library.
namespace lookangle::sky {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440;

// WGS-72, the Earth model the element sets are fitted with.
constexpr double kEarthRadius = 6378.135;  // km
constexpr double kMu = 398600.8;           // km³/s²
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3OverJ2 = kJ3 / kJ2;

// ke, √μ in Earth radii^1.5 a minute.
double ke() {
  static const double value = 60.0 / std::sqrt(kEarthRadius * kEarthRadius * kEarthRadius / kMu);
  return value;
}

// The Earth's rotation, radians a minute.
constexpr double kEarthRotation = 4.37526908801129966e-3;

// 1950 January 0.0, the origin of the deep-space constants' time.
constexpr double kJulianDate1950 = 2433281.5;

double cube(double x) { return x * x * x; }
double fourth(double x) { return x * x * x * x; }

// The mean elements and the functions of them that the deep-space terms
// share, at the epoch.
struct MeanOrbit {
  double e, e2, beta2, beta;  // e, e², 1 − e², √(1 − e²)
  double sin_i, cos_i, sin_w, cos_w;
  double inverse_n;  // 1 / n, minutes a radian
};

// The terms of one perturbing body's potential on the orbit, expanded in
// the orbit's orientation: the report's s1 to s7 and z1 to z33 (for the Sun
// ss1..., sz1...).
struct BodyTerms {
  double s1, s2, s3, s4, s5, s6, s7;
  double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

// `cg, sg` the cosine and sine of the body's argument of perigee, `ci, si`
// of its inclination, `ch, sh` of the orbit's node less the body's; `c` the
// body's strength (c1ss or c1l).
BodyTerms body_terms(const MeanOrbit& o, double cg, double sg, double ci, double si, double ch,
                     double sh, double c) {
  const double a1 = cg * ch + sg * ci * sh;
  const double a3 = -sg * ch + cg * ci * sh;
  const double a7 = -cg * sh + sg * ci * ch;
  const double a8 = sg * si;
  const double a9 = sg * sh + cg * ci * ch;
  const double a10 = cg * si;
  const double a2 = o.cos_i * a7 + o.sin_i * a8;
  const double a4 = o.cos_i * a9 + o.sin_i * a10;
  const double a5 = -o.sin_i * a7 + o.cos_i * a8;
  const double a6 = -o.sin_i * a9 + o.cos_i * a10;

  const double x1 = a1 * o.cos_w + a2 * o.sin_w;
  const double x2 = a3 * o.cos_w + a4 * o.sin_w;
  const double x3 = -a1 * o.sin_w + a2 * o.cos_w;
  const double x4 = -a3 * o.sin_w + a4 * o.cos_w;
  const double x5 = a5 * o.sin_w;
  const double x6 = a6 * o.sin_w;
  const double x7 = a5 * o.cos_w;
  const double x8 = a6 * o.cos_w;

  BodyTerms b{};
  b.z31 = 12 * x1 * x1 - 3 * x3 * x3;
  b.z32 = 24 * x1 * x2 - 6 * x3 * x4;
  b.z33 = 12 * x2 * x2 - 3 * x4 * x4;
  b.z1 = 3 * (a1 * a1 + a2 * a2) + b.z31 * o.e2;
  b.z2 = 6 * (a1 * a3 + a2 * a4) + b.z32 * o.e2;
  b.z3 = 3 * (a3 * a3 + a4 * a4) + b.z33 * o.e2;
  b.z11 = -6 * a1 * a5 + o.e2 * (-24 * x1 * x7 - 6 * x3 * x5);
  b.z12 = -6 * (a1 * a6 + a3 * a5) + o.e2 * (-24 * (x2 * x7 + x1 * x8) - 6 * (x3 * x6 + x4 * x5));
  b.z13 = -6 * a3 * a6 + o.e2 * (-24 * x2 * x8 - 6 * x4 * x6);
  b.z21 = 6 * a2 * a5 + o.e2 * (24 * x1 * x5 - 6 * x3 * x7);
  b.z22 = 6 * (a4 * a5 + a2 * a6) + o.e2 * (24 * (x2 * x5 + x1 * x6) - 6 * (x4 * x7 + x3 * x8));
  b.z23 = 6 * a4 * a6 + o.e2 * (24 * x2 * x6 - 6 * x4 * x8);
  b.z1 = b.z1 + b.z1 + o.beta2 * b.z31;
  b.z2 = b.z2 + b.z2 + o.beta2 * b.z32;
  b.z3 = b.z3 + b.z3 + o.beta2 * b.z33;

  b.s3 = c * o.inverse_n;
  b.s2 = -0.5 * b.s3 / o.beta;
  b.s4 = b.s3 * o.beta;
  b.s1 = -15 * o.e * b.s4;
  b.s5 = x1 * x3 + x2 * x4;
  b.s6 = x2 * x3 + x1 * x4;
  b.s7 = x2 * x4 - x1 * x3;
  return b;
}

// The amplitudes of the body's long-period terms; `ze` its orbit's eccentricity.
Propagator::ThirdBody periodic_amplitudes(const BodyTerms& b, double e2, double ze) {
  Propagator::ThirdBody p;
  p.e2 = 2 * b.s1 * b.s6;
  p.e3 = 2 * b.s1 * b.s7;
  p.i2 = 2 * b.s2 * b.z12;
  p.i3 = 2 * b.s2 * (b.z13 - b.z11);
  p.l2 = -2 * b.s3 * b.z2;
  p.l3 = -2 * b.s3 * (b.z3 - b.z1);
  p.l4 = -2 * b.s3 * (-21 - 9 * e2) * ze;
  p.gh2 = 2 * b.s4 * b.z32;
  p.gh3 = 2 * b.s4 * (b.z33 - b.z31);
  p.gh4 = -18 * b.s4 * ze;
  p.h2 = -2 * b.s2 * b.z22;
  p.h3 = -2 * b.s2 * (b.z23 - b.z21);
  p.eccentricity = ze;
  return p;
}

// The secular rates one body gives e, i, M, ω (before the node's share) and
// Ω (before the division by sin i); `n` is the body's mean motion.
struct BodyRates {
  double e, i, l, gh, h;
};

BodyRates body_rates(const BodyTerms& b, double e2, double n) {
  return {b.s1 * n * b.s5, b.s2 * n * (b.z11 + b.z13), -n * b.s3 * (b.z1 + b.z3 - 14 - 6 * e2),
          b.s4 * n * (b.z31 + b.z33 - 6), -n * b.s2 * (b.z21 + b.z23)};
}

// The deep-space part of the initialisation: the lunar-solar coefficients
// and the resonance terms, into `p`, whose near-Earth part is done. Its
// branches are the published routine's, in its order, so that it reads
// against the paper: like deep_space_secular and propagate_with, it is
// exempt from the complexity limit.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void init_deep_space(Propagator& p, double days_since_1950) {
  // The Sun: eccentricity, mean motion (radians a minute), strength, and its
  // orbit's inclination and argument of perigee to the equator (fixed).
  constexpr double kSunE = 0.01675;
  constexpr double kSunN = 1.19459e-5;
  constexpr double kSunC = 2.9864797e-6;
  constexpr double kSunSinI = 0.39785416;
  constexpr double kSunCosI = 0.91744867;
  constexpr double kSunCosG = 0.1945905;
  constexpr double kSunSinG = -0.98088458;
  // The Moon.
  constexpr double kMoonE = 0.05490;
  constexpr double kMoonN = 1.5835218e-4;
  constexpr double kMoonC = 4.7968065e-7;

  const double e = p.eccentricity;
  MeanOrbit o{};
  o.e = e;
  o.e2 = e * e;
  o.beta2 = 1 - o.e2;
  o.beta = std::sqrt(o.beta2);
  o.sin_i = std::sin(p.inclination);
  o.cos_i = std::cos(p.inclination);
  o.sin_w = std::sin(p.argument_of_perigee);
  o.cos_w = std::cos(p.argument_of_perigee);
  o.inverse_n = 1 / p.mean_motion;
  const double sin_node = std::sin(p.raan);
  const double cos_node = std::cos(p.raan);

  // The Moon's orbit at the epoch, from days since 1900 January 0.5.
  const double day = days_since_1950 + 18261.5;
  const double moon_node = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(moon_node);
  const double ctem = std::cos(moon_node);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = std::atan2(zx, zy);
  zx = gam + zx - moon_node;
  const double zcosgl = std::cos(zx);
  const double zsingl = std::sin(zx);

  const BodyTerms sun =
      body_terms(o, kSunCosG, kSunSinG, kSunCosI, kSunSinI, cos_node, sin_node, kSunC);
  const BodyTerms moon =
      body_terms(o, zcosgl, zsingl, zcosil, zsinil, zcoshl * cos_node + zsinhl * sin_node,
                 sin_node * zcoshl - cos_node * zsinhl, kMoonC);

  p.sun = periodic_amplitudes(sun, o.e2, kSunE);
  p.sun.mean_anomaly = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
  p.sun.rate = kSunN;
  p.moon = periodic_amplitudes(moon, o.e2, kMoonE);
  p.moon.mean_anomaly = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  p.moon.rate = kMoonN;

  // Secular rates. Near an equatorial orbit the node's rate is dropped.
  const BodyRates s = body_rates(sun, o.e2, kSunN);
  const BodyRates m = body_rates(moon, o.e2, kMoonN);
  const bool equatorial = p.inclination < 5.2359877e-2 || p.inclination > kPi - 5.2359877e-2;
  double shs = equatorial ? 0 : s.h;
  if (o.sin_i != 0) {
    shs = shs / o.sin_i;
  }
  const double sgs = s.gh - o.cos_i * shs;
  p.dedt = s.e + m.e;
  p.didt = s.i + m.i;
  p.dmdt = s.l + m.l;
  const double shll = equatorial ? 0 : m.h;
  p.domdt = sgs + m.gh;
  p.dnodt = shs;
  if (o.sin_i != 0) {
    p.domdt = p.domdt - o.cos_i / o.sin_i * shll;
    p.dnodt = p.dnodt + shll / o.sin_i;
  }

  // Resonance: a 24-hour orbit, or a 12-hour one of eccentricity 0.5 or more.
  const double n = p.mean_motion;
  if (n < 0.0052359877 && n > 0.0034906585) {
    p.resonance = Propagator::Resonance::synchronous;
  } else if (n >= 8.26e-3 && n <= 9.24e-3 && e >= 0.5) {
    p.resonance = Propagator::Resonance::half_day;
  } else {
    return;
  }
  const double theta = std::fmod(p.gsto, kTwoPi);
  const double aonv = std::pow(n / ke(), kTwoThirds);
  const double sin_i = o.sin_i;
  const double cos_i = o.cos_i;
  const double e2 = o.e2;

  if (p.resonance == Propagator::Resonance::half_day) {
    const double cosisq = cos_i * cos_i;
    const double eoc = e * e2;
    const double g201 = -0.306 - (e - 0.64) * 0.440;
    double g211 = 0;
    double g310 = 0;
    double g322 = 0;
    double g410 = 0;
    double g422 = 0;
    double g520 = 0;
    if (e <= 0.65) {
      g211 = 3.616 - 13.2470 * e + 16.2900 * e2;
      g310 = -19.302 + 117.3900 * e - 228.4190 * e2 + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * e - 214.6334 * e2 + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * e - 471.0940 * e2 + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * e - 1629.014 * e2 + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * e - 5740.032 * e2 + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * e - 508.738 * e2 + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * e - 2415.925 * e2 + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * e - 2366.899 * e2 + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * e - 7193.992 * e2 + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * e - 24462.770 * e2 + 12422.520 * eoc;
      if (e > 0.715) {
        g520 = -5149.66 + 29936.92 * e - 54087.36 * e2 + 31324.56 * eoc;
      } else {
        g520 = 1464.74 - 4664.75 * e + 3763.64 * e2;
      }
    }
    double g533 = 0;
    double g521 = 0;
    double g532 = 0;
    if (e < 0.7) {
      g533 = -919.22770 + 4988.6100 * e - 9064.7700 * e2 + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * e - 8491.4146 * e2 + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * e - 8624.7700 * e2 + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * e - 229838.20 * e2 + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * e - 309468.16 * e2 + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * e - 242699.48 * e2 + 115605.82 * eoc;
    }

    const double sini2 = sin_i * sin_i;
    const double f220 = 0.75 * (1 + 2 * cos_i + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sin_i * (1 - 2 * cos_i - 3 * cosisq);
    const double f322 = -1.875 * sin_i * (1 + 2 * cos_i - 3 * cosisq);
    const double f441 = 35 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 =
        9.84375 * sin_i *
        (sini2 * (1 - 2 * cos_i - 5 * cosisq) + 0.33333333 * (-2 + 4 * cos_i + 6 * cosisq));
    const double f523 = sin_i * (4.92187512 * sini2 * (-2 - 4 * cos_i + 10 * cosisq) +
                                 6.56250012 * (1 + 2 * cos_i - 3 * cosisq));
    const double f542 =
        29.53125 * sin_i * (2 - 8 * cos_i + cosisq * (-12 + 8 * cos_i + 10 * cosisq));
    const double f543 =
        29.53125 * sin_i * (-2 - 8 * cos_i + cosisq * (12 + 8 * cos_i - 10 * cosisq));

    constexpr double kRoot22 = 1.7891679e-6;
    constexpr double kRoot32 = 3.7393792e-7;
    constexpr double kRoot44 = 7.3636953e-9;
    constexpr double kRoot52 = 1.1428639e-7;
    constexpr double kRoot54 = 2.1765803e-9;
    const double xno2 = n * n;
    const double ainv2 = aonv * aonv;
    double temp1 = 3 * xno2 * ainv2;
    double temp = temp1 * kRoot22;
    p.d2201 = temp * f220 * g201;
    p.d2211 = temp * f221 * g211;
    temp1 = temp1 * aonv;
    temp = temp1 * kRoot32;
    p.d3210 = temp * f321 * g310;
    p.d3222 = temp * f322 * g322;
    temp1 = temp1 * aonv;
    temp = 2 * temp1 * kRoot44;
    p.d4410 = temp * f441 * g410;
    p.d4422 = temp * f442 * g422;
    temp1 = temp1 * aonv;
    temp = temp1 * kRoot52;
    p.d5220 = temp * f522 * g520;
    p.d5232 = temp * f523 * g532;
    temp = 2 * temp1 * kRoot54;
    p.d5421 = temp * f542 * g521;
    p.d5433 = temp * f543 * g533;
    p.xlamo = std::fmod(p.mean_anomaly + p.raan + p.raan - theta - theta, kTwoPi);
    p.xfact = p.mean_anomaly_rate + p.dmdt + 2 * (p.node_rate + p.dnodt - kEarthRotation) - n;
  } else {
    constexpr double kQ22 = 1.7891679e-6;
    constexpr double kQ31 = 2.1460748e-6;
    constexpr double kQ33 = 2.2123015e-7;
    const double g200 = 1 + e2 * (-2.5 + 0.8125 * e2);
    const double g310 = 1 + 2 * e2;
    const double g300 = 1 + e2 * (-6 + 6.60937 * e2);
    const double f220 = 0.75 * (1 + cos_i) * (1 + cos_i);
    const double f311 = 0.9375 * sin_i * sin_i * (1 + 3 * cos_i) - 0.75 * (1 + cos_i);
    const double f330 = 1.875 * (1 + cos_i) * (1 + cos_i) * (1 + cos_i);
    const double del = 3 * n * n * aonv * aonv;
    p.del2 = 2 * del * f220 * g200 * kQ22;
    p.del3 = 3 * del * f330 * g300 * kQ33 * aonv;
    p.del1 = del * f311 * g310 * kQ31 * aonv;
    p.xlamo = std::fmod(p.mean_anomaly + p.raan + p.argument_of_perigee - theta, kTwoPi);
    p.xfact = p.mean_anomaly_rate + (p.perigee_rate + p.node_rate) - kEarthRotation + p.dmdt +
              p.domdt + p.dnodt - n;
  }
}

// Mean elements at a time, as the secular and resonance terms leave them.
struct Elements {
  double e, i, node, w, m, n;
};

// The deep-space secular terms and the resonance at `t` minutes, applied to
// `el`. The resonance is integrated from the epoch in steps of 720 minutes
// (Euler-Maclaurin, the report's integrator), then Taylor to `t`; with
// `steps`, from the step kept nearest `t` on the way, keeping the new ones.
// The published routine's branches in its order (see init_deep_space).
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void deep_space_secular(const Propagator& p, double t, Elements& el, ResonanceSteps* steps) {
  const double theta = std::fmod(p.gsto + t * kEarthRotation, kTwoPi);
  el.e = el.e + p.dedt * t;
  el.i = el.i + p.didt * t;
  el.w = el.w + p.domdt * t;
  el.node = el.node + p.dnodt * t;
  el.m = el.m + p.dmdt * t;
  if (p.resonance == Propagator::Resonance::none) {
    return;
  }

  constexpr double kStep = 720;      // minutes
  constexpr double kStep2 = 259200;  // kStep² / 2
  constexpr double kFasx2 = 0.13130908;
  constexpr double kFasx4 = 2.8843198;
  constexpr double kFasx6 = 0.37448087;
  constexpr double kG22 = 5.7686396;
  constexpr double kG32 = 0.95240898;
  constexpr double kG44 = 1.8014998;
  constexpr double kG52 = 1.0508330;
  constexpr double kG54 = 4.4108898;

  const double delt = t > 0 ? kStep : -kStep;
  double atime = 0;
  double xni = p.mean_motion;
  double xli = p.xlamo;
  double xndt = 0;
  double xnddt = 0;
  double xldot = 0;
  double ft = 0;
  // The steps kept on t's side of the epoch, and the one the integration is at.
  std::vector<ResonanceSteps::Step>* kept = nullptr;
  std::size_t step = 0;
  if (steps != nullptr) {
    kept = t > 0 ? &steps->forward : &steps->backward;
    if (kept->empty()) {
      kept->push_back({xli, xni});
    }
    // The integration stops at the first step within kStep of t, about
    // |t| / kStep: start at the last step kept before that one.
    step = static_cast<std::size_t>(
        std::min(static_cast<double>(kept->size() - 1), std::fabs(t) / kStep));
    while (step > 0 && std::fabs(t - static_cast<double>(step - 1) * delt) < kStep) {
      --step;
    }
    atime = static_cast<double>(step) * delt;  // whole minutes: as exact as the sum of steps
    xli = (*kept)[step].mean_longitude;
    xni = (*kept)[step].mean_motion;
  }
  for (;;) {
    if (p.resonance == Propagator::Resonance::synchronous) {
      xndt = p.del1 * std::sin(xli - kFasx2) + p.del2 * std::sin(2 * (xli - kFasx4)) +
             p.del3 * std::sin(3 * (xli - kFasx6));
      xldot = xni + p.xfact;
      xnddt = p.del1 * std::cos(xli - kFasx2) + 2 * p.del2 * std::cos(2 * (xli - kFasx4)) +
              3 * p.del3 * std::cos(3 * (xli - kFasx6));
      xnddt = xnddt * xldot;
    } else {
      const double xomi = p.argument_of_perigee + p.perigee_rate * atime;
      const double x2omi = xomi + xomi;
      const double x2li = xli + xli;
      xndt = p.d2201 * std::sin(x2omi + xli - kG22) + p.d2211 * std::sin(xli - kG22) +
             p.d3210 * std::sin(xomi + xli - kG32) + p.d3222 * std::sin(-xomi + xli - kG32) +
             p.d4410 * std::sin(x2omi + x2li - kG44) + p.d4422 * std::sin(x2li - kG44) +
             p.d5220 * std::sin(xomi + xli - kG52) + p.d5232 * std::sin(-xomi + xli - kG52) +
             p.d5421 * std::sin(xomi + x2li - kG54) + p.d5433 * std::sin(-xomi + x2li - kG54);
      xldot = xni + p.xfact;
      xnddt =
          p.d2201 * std::cos(x2omi + xli - kG22) + p.d2211 * std::cos(xli - kG22) +
          p.d3210 * std::cos(xomi + xli - kG32) + p.d3222 * std::cos(-xomi + xli - kG32) +
          p.d5220 * std::cos(xomi + xli - kG52) + p.d5232 * std::cos(-xomi + xli - kG52) +
          2 * (p.d4410 * std::cos(x2omi + x2li - kG44) + p.d4422 * std::cos(x2li - kG44) +
               p.d5421 * std::cos(xomi + x2li - kG54) + p.d5433 * std::cos(-xomi + x2li - kG54));
      xnddt = xnddt * xldot;
    }
    if (std::fabs(t - atime) < kStep) {
      ft = t - atime;
      break;
    }
    xli = xli + xldot * delt + xndt * kStep2;
    xni = xni + xndt * delt + xnddt * kStep2;
    atime = atime + delt;
    if (kept != nullptr && ++step == kept->size()) {
      kept->push_back({xli, xni});
    }
  }

  const double nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
  if (p.resonance == Propagator::Resonance::synchronous) {
    el.m = xl - el.node - el.w + theta;
  } else {
    el.m = xl - 2 * el.node + 2 * theta;
  }
  const double dndt = nm - p.mean_motion;
  el.n = p.mean_motion + dndt;
}

// The lunar-solar long-period terms of one body at `t` minutes.
struct Periodics {
  double e, i, l, gh, h;
};

Periodics body_periodics(const Propagator::ThirdBody& b, double t) {
  const double zm = b.mean_anomaly + b.rate * t;
  const double zf = zm + 2 * b.eccentricity * std::sin(zm);
  const double sinzf = std::sin(zf);
  const double f2 = 0.5 * sinzf * sinzf - 0.25;
  const double f3 = -0.5 * sinzf * std::cos(zf);
  return {b.e2 * f2 + b.e3 * f3, b.i2 * f2 + b.i3 * f3, b.l2 * f2 + b.l3 * f3 + b.l4 * sinzf,
          b.gh2 * f2 + b.gh3 * f3 + b.gh4 * sinzf, b.h2 * f2 + b.h3 * f3};
}

// Adds the lunar-solar periodics to `el` (e, i, node, ω, M). Below 0.2 rad of
// inclination the node and perigee take Lyddane's form, which has no
// division by sin i. The periodics at the epoch are not subtracted, as in
// the verification.
void lunar_solar_periodics(const Propagator& p, double t, Elements& el) {
  const Periodics s = body_periodics(p.sun, t);
  const Periodics m = body_periodics(p.moon, t);
  const double pe = s.e + m.e;
  const double pinc = s.i + m.i;
  const double pl = s.l + m.l;
  double pgh = s.gh + m.gh;
  double ph = s.h + m.h;

  el.i = el.i + pinc;
  el.e = el.e + pe;
  const double sinip = std::sin(el.i);
  const double cosip = std::cos(el.i);
  if (el.i >= 0.2) {
    ph = ph / sinip;
    pgh = pgh - cosip * ph;
    el.w = el.w + pgh;
    el.node = el.node + ph;
    el.m = el.m + pl;
    return;
  }
  const double sinop = std::sin(el.node);
  const double cosop = std::cos(el.node);
  double alfdp = sinip * sinop;
  double betdp = sinip * cosop;
  const double dalf = ph * cosop + pinc * cosip * sinop;
  const double dbet = -ph * sinop + pinc * cosip * cosop;
  alfdp = alfdp + dalf;
  betdp = betdp + dbet;
  el.node = std::fmod(el.node, kTwoPi);
  double xls = el.m + el.w + cosip * el.node;
  const double dls = pl + pgh - pinc * el.node * sinip;
  xls = xls + dls;
  const double xnoh = el.node;
  el.node = std::atan2(alfdp, betdp);
  if (std::fabs(xnoh - el.node) > kPi) {
    el.node = el.node < xnoh ? el.node + kTwoPi : el.node - kTwoPi;
  }
  el.m = el.m + pl;
  el.w = xls - el.m - cosip * el.node;
}

// The long-period coefficients of the node-perigee terms for an inclination.
void long_period_coefficients(double sin_i, double cos_i, double& xlcof, double& aycof) {
  constexpr double kSmall = 1.5e-12;  // stands in for 1 + cos i at i = 180°
  const double denominator = std::fabs(cos_i + 1) > kSmall ? 1 + cos_i : kSmall;
  xlcof = -0.25 * kJ3OverJ2 * sin_i * (3 + 5 * cos_i) / denominator;
  aycof = -0.5 * kJ3OverJ2 * sin_i;
}

Sgp4Result failure(Sgp4Error error) { return {StateVector{}, error}; }

}  // namespace

std::string_view describe(Sgp4Error error) {
  switch (error) {
    case Sgp4Error::none:
      return "no error";
    case Sgp4Error::eccentricity:
      return "mean eccentricity out of range";
    case Sgp4Error::mean_motion:
      return "mean motion not positive";
    case Sgp4Error::perturbed_eccentricity:
      return "perturbed eccentricity out of range";
    case Sgp4Error::semi_latus_rectum:
      return "semi-latus rectum negative";
    case Sgp4Error::suborbital:
      return "epoch elements are sub-orbital";
    case Sgp4Error::decayed:
      return "the satellite has decayed";
    case Sgp4Error::time:
      return "the time is not a finite number";
    case Sgp4Error::not_finite:
      return "the elements give no finite position";
  }
  return "unknown error";
}

Sgp4Init sgp4_init(const ElementSet& elements) {
  if (!(elements.eccentricity < 1)) {
    return {Propagator{}, Sgp4Error::eccentricity};
  }
  if (!(elements.mean_motion > 0)) {
    return {Propagator{}, Sgp4Error::mean_motion};
  }
  for (const double value : {elements.mean_motion, elements.eccentricity, elements.inclination,
                             elements.raan, elements.argument_of_perigee, elements.mean_anomaly,
                             elements.bstar, elements.epoch.unix_seconds}) {
    if (!std::isfinite(value)) {
      return {Propagator{}, Sgp4Error::not_finite};
    }
  }

  Propagator p;
  p.epoch = elements.epoch;
  const double xke = ke();
  const double ecco = elements.eccentricity;
  p.eccentricity = ecco;
  p.inclination = elements.inclination * kRadian;
  p.raan = elements.raan * kRadian;
  p.argument_of_perigee = elements.argument_of_perigee * kRadian;
  p.mean_anomaly = elements.mean_anomaly * kRadian;
  p.bstar = elements.bstar;
  const double n_kozai = elements.mean_motion / (kMinutesPerDay / kTwoPi);  // radians a minute

  // Brouwer's mean motion and semi-major axis from Kozai's mean motion.
  const double cosio = std::cos(p.inclination);
  const double cosio2 = cosio * cosio;
  const double eccsq = ecco * ecco;
  const double omeosq = 1 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double ak = std::pow(xke / n_kozai, kTwoThirds);
  const double d1 = 0.75 * kJ2 * (3 * cosio2 - 1) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
  del = d1 / (adel * adel);
  const double no = n_kozai / (1 + del);
  p.mean_motion = no;
  const double ao = std::pow(xke / no, kTwoThirds);
  p.semi_major_axis = ao;
  const double sinio = std::sin(p.inclination);
  const double po = ao * omeosq;
  const double con42 = 1 - 5 * cosio2;
  p.con41 = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1 - ecco);
  p.gsto = gmst_1982(elements.epoch);

  // The atmosphere: s and (q0 − s)⁴ of the density function, lowered for a
  // perigee under 156 km.
  p.simplified_drag = rp < 220 / kEarthRadius + 1;
  double sfour = 78 / kEarthRadius + 1;
  double qzms24 = fourth((120 - 78) / kEarthRadius);
  const double perigee = (rp - 1) * kEarthRadius;
  if (perigee < 156) {
    sfour = perigee - 78;
    if (perigee < 98) {
      sfour = 20;
    }
    qzms24 = fourth((120 - sfour) / kEarthRadius);
    sfour = sfour / kEarthRadius + 1;
  }
  const double pinvsq = 1 / posq;
  const double tsi = 1 / (ao - sfour);
  const double eta = ao * ecco * tsi;
  p.eta = eta;
  const double etasq = eta * eta;
  const double eeta = ecco * eta;
  const double psisq = std::fabs(1 - etasq);
  const double coef = qzms24 * fourth(tsi);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double cc2 = coef1 * no *
                     (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                      0.375 * kJ2 * tsi / psisq * p.con41 * (8 + 3 * etasq * (8 + etasq)));
  p.c1 = p.bstar * cc2;
  double cc3 = 0;
  if (ecco > 1.0e-4) {
    cc3 = -2 * coef * tsi * kJ3OverJ2 * no * sinio / ecco;
  }
  p.x1mth2 = 1 - cosio2;
  p.c4 = 2 * no * coef1 * ao * omeosq *
         (eta * (2 + 0.5 * etasq) + ecco * (0.5 + 2 * etasq) -
          kJ2 * tsi / (ao * psisq) *
              (-3 * p.con41 * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * p.x1mth2 * (2 * etasq - eeta * (1 + etasq)) *
                   std::cos(2 * p.argument_of_perigee)));
  p.c5 = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);

  // Secular rates from J2 and J4.
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * kJ2 * pinvsq * no;
  const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
  const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * no;
  p.mean_anomaly_rate = no + 0.5 * temp1 * rteosq * p.con41 +
                        0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
  p.perigee_rate = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
                   temp3 * (3 - 36 * cosio2 + 49 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  p.node_rate = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
  p.omgcof = p.bstar * cc3 * std::cos(p.argument_of_perigee);
  if (ecco > 1.0e-4) {
    p.xmcof = -kTwoThirds * coef * p.bstar / eeta;
  }
  p.nodecf = 3.5 * omeosq * xhdot1 * p.c1;
  p.t2cof = 1.5 * p.c1;
  long_period_coefficients(sinio, cosio, p.xlcof, p.aycof);
  p.delmo = cube(1 + eta * std::cos(p.mean_anomaly));
  p.sin_mean_anomaly = std::sin(p.mean_anomaly);
  p.x7thm1 = 7 * cosio2 - 1;

  if (kTwoPi / no >= 225) {
    p.deep_space = true;
    p.simplified_drag = true;
    // By way of the Julian date, as the published epoch is carried: its
    // rounding (up to 2e-10 days) moves the Sun's and Moon's terms of a very
    // eccentric orbit by some 1e-6 km, that of catalogue 23333 (e = 0.97)
    // by 4e-6 km at perigee, beyond the verification's tolerance.
    init_deep_space(p, julian_date(elements.epoch) - kJulianDate1950);
  }

  if (!p.simplified_drag) {
    const double cc1sq = p.c1 * p.c1;
    p.d2 = 4 * ao * tsi * cc1sq;
    const double temp = p.d2 * tsi * p.c1 / 3;
    p.d3 = (17 * ao + sfour) * temp;
    p.d4 = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * p.c1;
    p.t3cof = p.d2 + 2 * cc1sq;
    p.t4cof = 0.25 * (3 * p.d3 + p.c1 * (12 * p.d2 + 10 * cc1sq));
    p.t5cof =
        0.2 * (3 * p.d4 + 12 * p.c1 * p.d3 + 6 * p.d2 * p.d2 + 15 * cc1sq * (2 * p.d2 + cc1sq));
  }

  const Sgp4Result at_epoch = propagate(p, 0.0);
  return {p, at_epoch.error};
}

namespace {

// The published routine's branches in its order (see init_deep_space).
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
Sgp4Result propagate_with(const Propagator& p, double minutes_since_epoch, ResonanceSteps* steps) {
  const double xke = ke();
  const double t = minutes_since_epoch;
  if (!std::isfinite(t)) {
    // The resonance integrator would step toward it for ever.
    return failure(Sgp4Error::time);
  }

  // Secular gravity and drag.
  const double xmdf = p.mean_anomaly + p.mean_anomaly_rate * t;
  const double argpdf = p.argument_of_perigee + p.perigee_rate * t;
  const double nodedf = p.raan + p.node_rate * t;
  const double t2 = t * t;
  Elements el{p.eccentricity, p.inclination, nodedf + p.nodecf * t2, argpdf, xmdf, p.mean_motion};
  double tempa = 1 - p.c1 * t;
  double tempe = p.bstar * p.c4 * t;
  double templ = p.t2cof * t2;
  if (!p.simplified_drag) {
    const double delomg = p.omgcof * t;
    const double delmtemp = 1 + p.eta * std::cos(xmdf);
    const double delm = p.xmcof * (cube(delmtemp) - p.delmo);
    const double temp = delomg + delm;
    el.m = xmdf + temp;
    el.w = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - p.d2 * t2 - p.d3 * t3 - p.d4 * t4;
    tempe = tempe + p.bstar * p.c5 * (std::sin(el.m) - p.sin_mean_anomaly);
    templ = templ + p.t3cof * t3 + t4 * (p.t4cof + t * p.t5cof);
  }
  if (p.deep_space) {
    deep_space_secular(p, t, el, steps);
  }
  // Each test is written so that a NaN fails it too.
  if (!(el.n > 0)) {
    return failure(Sgp4Error::mean_motion);
  }
  const double am = std::pow(xke / el.n, kTwoThirds) * tempa * tempa;
  const double nm = xke / std::pow(am, 1.5);
  el.e = el.e - tempe;
  if (!(el.e < 1 && el.e >= -0.001)) {
    return failure(Sgp4Error::eccentricity);
  }
  if (el.e < 1.0e-6) {
    el.e = 1.0e-6;
  }
  el.m = el.m + p.mean_motion * templ;
  double xlm = el.m + el.w + el.node;
  el.node = std::fmod(el.node, kTwoPi);
  el.w = std::fmod(el.w, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  el.m = std::fmod(xlm - el.w - el.node, kTwoPi);

  // Lunar-solar periodics.
  double sinip = std::sin(el.i);
  double cosip = std::cos(el.i);
  double xlcof = p.xlcof;
  double aycof = p.aycof;
  if (p.deep_space) {
    lunar_solar_periodics(p, t, el);
    if (el.i < 0) {
      el.i = -el.i;
      el.node = el.node + kPi;
      el.w = el.w - kPi;
    }
    if (!(el.e >= 0 && el.e <= 1)) {
      return failure(Sgp4Error::perturbed_eccentricity);
    }
    sinip = std::sin(el.i);
    cosip = std::cos(el.i);
    long_period_coefficients(sinip, cosip, xlcof, aycof);
  }

  // Long-period periodics.
  const double axnl = el.e * std::cos(el.w);
  double temp = 1 / (am * (1 - el.e * el.e));
  const double aynl = el.e * std::sin(el.w) + temp * aycof;
  const double xl = el.m + el.w + el.node + temp * xlcof * axnl;

  // Kepler's equation in the equinoctial form, steps held under 0.95 rad.
  const double u = std::fmod(xl - el.node, kTwoPi);
  double eo1 = u;
  double sineo1 = 0;
  double coseo1 = 0;
  double tem5 = 9999.9;
  for (int k = 1; std::fabs(tem5) >= 1.0e-12 && k <= 10; ++k) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = 1 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    if (std::fabs(tem5) >= 0.95) {
      tem5 = tem5 > 0 ? 0.95 : -0.95;
    }
    eo1 = eo1 + tem5;
  }

  // Short-period periodics.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1 - el2);
  if (!(pl >= 0)) {
    return failure(Sgp4Error::semi_latus_rectum);
  }
  const double rl = am * (1 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1 - el2);
  temp = esine / (1 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1 - 2 * sinu * sinu;
  temp = 1 / pl;
  const double temp1 = 0.5 * kJ2 * temp;
  const double temp2 = temp1 * temp;

  double con41 = p.con41;
  double x1mth2 = p.x1mth2;
  double x7thm1 = p.x7thm1;
  if (p.deep_space) {
    const double cosisq = cosip * cosip;
    con41 = 3 * cosisq - 1;
    x1mth2 = 1 - cosisq;
    x7thm1 = 7 * cosisq - 1;
  }
  const double mrt = rl * (1 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su = su - 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = el.node + 1.5 * temp2 * cosip * sin2u;
  const double xinc = el.i + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

  // Orientation: u toward the satellite, v along the track.
  const double sinsu = std::sin(su);
  const double cossu = std::cos(su);
  const double snod = std::sin(xnode);
  const double cnod = std::cos(xnode);
  const double sini = std::sin(xinc);
  const double cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const Vector ux{xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const Vector vx{xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};

  if (!(mrt >= 1)) {
    return failure(Sgp4Error::decayed);
  }
  const double km_per_s = kEarthRadius * xke / 60;
  StateVector state;
  state.position_km = {mrt * ux.x * kEarthRadius, mrt * ux.y * kEarthRadius,
                       mrt * ux.z * kEarthRadius};
  state.velocity_km_s = {(mvt * ux.x + rvdot * vx.x) * km_per_s,
                         (mvt * ux.y + rvdot * vx.y) * km_per_s,
                         (mvt * ux.z + rvdot * vx.z) * km_per_s};
  for (const double value : {state.position_km.x, state.position_km.y, state.position_km.z,
                             state.velocity_km_s.x, state.velocity_km_s.y, state.velocity_km_s.z}) {
    if (!std::isfinite(value)) {
      return failure(Sgp4Error::not_finite);
    }
  }
  return {state, Sgp4Error::none};
}

}  // namespace

Sgp4Result propagate(const Propagator& p, double minutes_since_epoch) {
  return propagate_with(p, minutes_since_epoch, nullptr);
}

Sgp4Result propagate(const Propagator& p, double minutes_since_epoch, ResonanceSteps& steps) {
  return propagate_with(p, minutes_since_epoch, &steps);
}

Sgp4Result propagate(const Propagator& p, Instant t) {
  return propagate(p, (t.unix_seconds - p.epoch.unix_seconds) / 60);
}

Sgp4Result propagate(const Propagator& p, Instant t, ResonanceSteps& steps) {
  return propagate(p, (t.unix_seconds - p.epoch.unix_seconds) / 60, steps);
}

}  // namespace lookangle::sky
