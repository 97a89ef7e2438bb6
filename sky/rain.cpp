/*
 * Works out how many decibels rain takes from a radio path. The rain height is interpolated from a
 * gridded map, and the caller puts it into RainPath, since rain_steps does not look it up.
 * rain_steps then derives the length of path in rain and the loss per kilometre, and
 * rain_attenuation rescales that result from 0.01 % of the year to another share. No state is kept
 * between calls, and a path without rain gives zero, not an error.
 */
#include "sky/rain.h"

#include <algorithm>
#include <cmath>

#include "common/angle_unit.h"

namespace lookangle::sky {

namespace {

// One fit of P.838-3: Σj aj exp(−((log10 f − bj)/cj)²) + m log10 f + c.
template <std::size_t N>
struct Fit {
  std::array<double, N> a, b, c;
  double m, constant;
};

template <std::size_t N>
double evaluate(const Fit<N>& fit, double log_f) {
  double sum = 0;
  for (std::size_t j = 0; j < N; ++j) {
    // The distance from the term's centre is squared below, so the negative widths in the α tables
    // act as their absolute values.
    const double x = (log_f - fit.b[j]) / fit.c[j];
    sum += fit.a[j] * std::exp(-(x * x));
  }
  return sum + fit.m * log_f + fit.constant;
}

// P.838-3's Tables 1 to 4: log10 k for horizontal and vertical polarisation
// (four terms), α for each (five terms).
constexpr Fit<4> kLogKH{{-5.33980, -0.35351, -0.23789, -0.94158},
                        {-0.10008, 1.26970, 0.86036, 0.64552},
                        {1.13098, 0.45400, 0.15354, 0.16817},
                        -0.18961,
                        0.71147};
constexpr Fit<4> kLogKV{{-3.80595, -3.44965, -0.39902, 0.50167},
                        {0.56934, -0.22911, 0.73042, 1.07319},
                        {0.81061, 0.51059, 0.11899, 0.27195},
                        -0.16398,
                        0.63297};
constexpr Fit<5> kAlphaH{{-0.14318, 0.29591, 0.32177, -5.37610, 16.1721},
                         {1.82442, 0.77564, 0.63773, -0.96230, -3.29980},
                         {-0.55187, 0.19822, 0.13164, 1.47828, 3.43990},
                         0.67849,
                         -1.95537};
// The last two terms are nearly the same bell with opposite signs (-48.2991 and 48.5833), so α
// depends on their small difference and on every digit.
constexpr Fit<5> kAlphaV{{-0.07771, 0.56727, -0.20238, -48.2991, 48.5833},
                         {2.33840, 0.95545, 1.14520, 0.791669, 0.791459},
                         {-0.76284, 0.54039, 0.26809, 0.116226, 0.116479},
                         -0.053739,
                         0.83433};

constexpr double kRainHeightAboveIsotherm = 0.36;  // km, hR − h0
constexpr double kEffectiveEarthRadius = 8500;     // km, Re of P.618 step 2

}  // namespace

RainCoefficients horizontal_rain_coefficients(double frequency_ghz) {
  const double log_f = std::log10(frequency_ghz);
  return {std::pow(10.0, evaluate(kLogKH, log_f)), evaluate(kAlphaH, log_f)};
}

RainCoefficients vertical_rain_coefficients(double frequency_ghz) {
  const double log_f = std::log10(frequency_ghz);
  return {std::pow(10.0, evaluate(kLogKV, log_f)), evaluate(kAlphaV, log_f)};
}

RainCoefficients rain_coefficients(double frequency_ghz, double elevation_deg, double tilt_deg) {
  const RainCoefficients h = horizontal_rain_coefficients(frequency_ghz);
  const RainCoefficients v = vertical_rain_coefficients(frequency_ghz);
  const double cos_el = std::cos(elevation_deg * kRadian);
  // Weighs horizontal against vertical. At elevation 0, tilt 0 gives 1 and leaves h alone, tilt 90
  // gives -1 and leaves v, and tilt 45 gives 0, the plain mean. Towards the zenith cos² falls to 0
  // and the tilt stops mattering.
  const double turn = cos_el * cos_el * std::cos(2 * tilt_deg * kRadian);
  const double k = (h.k + v.k + (h.k - v.k) * turn) / 2;
  // The mean of both exponents weighted by k; the sum k was halved above, hence the 2 here.
  const double alpha =
      (h.k * h.alpha + v.k * v.alpha + (h.k * h.alpha - v.k * v.alpha) * turn) / (2 * k);
  return {k, alpha};
}

double specific_attenuation(const RainCoefficients& coefficients, double rain_rate_mm_h) {
  return coefficients.k * std::pow(rain_rate_mm_h, coefficients.alpha);
}

double zero_degree_isotherm_km(double latitude_deg, double longitude_deg) {
  // Fractional row (from 90°N) and column (from 0°E) of the grid.
  const double row = (90 - std::clamp(latitude_deg, -90.0, 90.0)) / kRainMapStep;
  // fmod keeps the sign of its argument, so 30° west stays -30 and needs a turn added: 330, column
  // 220.
  double east = std::fmod(longitude_deg, 360.0);
  if (east < 0) {
    east += 360;
  }
  const double column = east / kRainMapStep;
  // The cell's north-west corner, kept inside the grid so that the last row
  // and column are reached as the far side of a cell.
  const auto r = std::min(static_cast<std::size_t>(row), kRainMapRows - 2);
  const auto c = std::min(static_cast<std::size_t>(column), kRainMapColumns - 2);
  const double dr = row - static_cast<double>(r);
  const double dc = column - static_cast<double>(c);
  // km, the nearest double to the file's decimal text (the quotient of
  // whole numbers correctly rounded).
  const auto at = [](std::size_t i, std::size_t j) {
    return kZeroDegreeIsothermMap[i * kRainMapColumns + j] / 1000.0;
  };
  return at(r, c) * (1 - dr) * (1 - dc) + at(r + 1, c) * dr * (1 - dc) +
         at(r, c + 1) * (1 - dr) * dc + at(r + 1, c + 1) * dr * dc;
}

double rain_height_km(double latitude_deg, double longitude_deg) {
  return zero_degree_isotherm_km(latitude_deg, longitude_deg) + kRainHeightAboveIsotherm;
}

RainSteps rain_steps(const RainPath& path) {
  RainSteps steps{};
  const double depth = path.rain_height_km - path.station_height_km;  // hR − hs
  // The tests are negated so that a NaN depth or rain rate also returns the zeros.
  if (!(depth > 0) || !(path.rain_rate_mm_h > 0)) {
    return steps;
  }
  const double el = path.elevation_deg * kRadian;
  const double sin_el = std::sin(el);
  const double cos_el = std::cos(el);
  const double f = path.frequency_ghz;
  // Step 2: the slant path below the rain height; below 5° along the
  // Earth's curvature.
  steps.slant_km =
      path.elevation_deg >= 5
          ? depth / sin_el
          : 2 * depth / (std::sqrt(sin_el * sin_el + 2 * depth / kEffectiveEarthRadius) + sin_el);
  // Step 3.
  const double lg = steps.slant_km * cos_el;
  steps.horizontal_km = lg;
  // Step 5.
  steps.specific_db_km = specific_attenuation(
      rain_coefficients(f, path.elevation_deg, path.tilt_deg), path.rain_rate_mm_h);
  const double gamma = steps.specific_db_km;
  // Step 6.
  steps.reduction = 1 / (1 + 0.78 * std::sqrt(lg * gamma / f) - 0.38 * (1 - std::exp(-2 * lg)));
  // Step 7: ζ, degrees; straight up (LG 0) it is 90°.
  const double across = lg * steps.reduction;
  const double zeta = across > 0 ? std::atan(depth / across) / kRadian : 90;
  // If ζ is steeper than the path, the path leaves the rain through its side, otherwise through
  // its top. With depth 4 km, elevation 30° and reduction 0.8, across is 5.54 km and ζ 35.8°, so
  // lr is 5.54 / cos 30° = 6.4 km, not the full 8.
  const double lr = zeta > path.elevation_deg ? across / cos_el : depth / sin_el;
  const double latitude = std::fabs(path.latitude_deg);
  const double chi = latitude < 36 ? 36 - latitude : 0;
  steps.adjustment =
      1 / (1 + std::sqrt(sin_el) * (31 * (1 - std::exp(-(path.elevation_deg / (1 + chi)))) *
                                        std::sqrt(lr * gamma) / (f * f) -
                                    0.45));
  // Steps 8 and 9.
  steps.effective_km = lr * steps.adjustment;
  steps.attenuation_db = gamma * steps.effective_km;
  return steps;
}

double rain_attenuation(const RainPath& path, double p_percent) {
  const double a001 = rain_steps(path).attenuation_db;
  // The logarithm of a001 below needs a positive value, so a dry path returns first.
  if (!(a001 > 0)) {
    return 0;
  }
  const double latitude = std::fabs(path.latitude_deg);
  const double sin_el = std::sin(path.elevation_deg * kRadian);
  double beta = 0;
  // β stays 0 from p = 1 up or from latitude 36 poleward. At latitude 26, elevation 20° and p =
  // 0.1 it is 0.05 + 0.346 = 0.396.
  if (p_percent < 1 && latitude < 36) {
    beta = -0.005 * (latitude - 36);
    if (path.elevation_deg < 25) {
      beta += 1.8 - 4.25 * sin_el;
    }
  }
  // Natural logarithms. For a001 = 10 dB and p = 1 the exponent is 0.551, giving 10 · 100^-0.551,
  // about 0.79 dB. At p = 0.01 the power is 1 and a001 comes back unchanged.
  const double exponent = 0.655 + 0.033 * std::log(p_percent) - 0.045 * std::log(a001) -
                          beta * (1 - p_percent) * sin_el;
  return a001 * std::pow(p_percent / 0.01, -exponent);
}

}  // namespace lookangle::sky
