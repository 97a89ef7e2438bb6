#include "sky/wmm.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "common/angle_unit.h"
#include "sky/earth.h"

namespace lookangle::sky {

namespace {

constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);  // e² = f(2 − f)
constexpr double kReferenceRadius = 6371.2;  // km: the model's geomagnetic reference radius a

constexpr int kN = kWmmDegree;
constexpr int kTriangle = (kN + 1) * (kN + 2) / 2;  // every (n, m) from (0, 0) to (N, N)

// The place of (n, m), m <= n, in arrays laid out n then m ascending; row
// k of kWmm2025Coefficients is (n, m) of index k + 1.
constexpr int index(int n, int m) { return (n * (n + 1) / 2) + m; }

// The constant factors of the recurrences of the Schmidt semi-normalised
// associated Legendre functions P(n, m) of μ = sin φ' (geocentric latitude
// φ'), ν = cos φ':
//   P(m, m) = d(m) ν P(m − 1, m − 1), from P(0, 0) = 1,
//   P(n, m) = a(n, m) μ P(n − 1, m) − b(n, m) P(n − 2, m) for n > m,
// and their derivatives with respect to φ' (dμ/dφ' = ν, dν/dφ' = −μ).
struct Recurrence {
  std::array<double, kTriangle> a{};  // (2n − 1) / √(n² − m²)
  std::array<double, kTriangle> b{};  // √(((n − 1)² − m²) / (n² − m²)); 0 for n = m + 1
  std::array<double, kN + 1> d{};     // √((2m − 1) / 2m), and 1 for m = 1
  // √(n(n + 1) / 2): P(n, 1) / ν at the north pole, where μ = 1, ν = 0.
  // The other orders vanish there faster than ν, so these alone give the
  // east component; at the south pole the sign alternates as (−1)^(n − 1).
  std::array<double, kN + 1> pole{};
};

Recurrence make_recurrence() {
  Recurrence r;
  for (int n = 1; n <= kN; ++n) {
    for (int m = 0; m < n; ++m) {
      const double span = (n * n) - (m * m);
      r.a[index(n, m)] = ((2.0 * n) - 1) / std::sqrt(span);
      r.b[index(n, m)] = std::sqrt((((n - 1) * (n - 1)) - (m * m)) / span);
    }
    r.d[n] = n == 1 ? 1 : std::sqrt(((2.0 * n) - 1) / (2.0 * n));
    r.pole[n] = std::sqrt(n * (n + 1) / 2.0);
  }
  return r;
}

const Recurrence& recurrence() {
  static const Recurrence r = make_recurrence();
  return r;
}

}  // namespace

WmmYear wmm2025_year(double decimal_year) {
  const double dt = decimal_year - kWmmStart;
  WmmYear year;
  year.decimal_year = decimal_year;
  for (std::size_t i = 0; i < kWmmCoefficientCount; ++i) {
    const WmmCoefficient& c = kWmm2025Coefficients[i];
    year.g[i] = c.g + (dt * c.g_rate);
    year.h[i] = c.h + (dt * c.h_rate);
  }
  return year;
}

MagneticField wmm2025(double latitude_deg, double longitude_deg, double height_km,
                      double decimal_year) {
  return wmm2025(wmm2025_year(decimal_year), latitude_deg, longitude_deg, height_km);
}

MagneticField wmm2025(const WmmYear& year, double latitude_deg, double longitude_deg,
                      double height_km) {
  const MagneticComponents c = wmm2025_components(year, latitude_deg, longitude_deg, height_km);
  MagneticField field{};
  field.x = c.x;
  field.y = c.y;
  field.z = c.z;
  field.h = horizontal_intensity(c);
  field.f = std::sqrt((field.h * field.h) + (field.z * field.z));
  field.inclination = std::atan2(field.z, field.h) / kRadian;
  field.declination = declination_of(c);
  return field;
}

double horizontal_intensity(const MagneticComponents& field) {
  return std::sqrt((field.x * field.x) + (field.y * field.y));
}

double declination_of(const MagneticComponents& field) {
  return std::atan2(field.y, field.x) / kRadian;
}

MagneticComponents wmm2025_components(const WmmYear& year, double latitude_deg,
                                      double longitude_deg, double height_km) {
  const double phi = latitude_deg * kRadian;
  const double lambda = longitude_deg * kRadian;
  return wmm2025_components(year, latitude_deg,
                            {std::sin(phi), std::cos(phi), std::sin(lambda), std::cos(lambda)},
                            height_km);
}

MagneticComponents wmm2025_components(const WmmYear& year, double latitude_deg,
                                      const PlaceSines& place, double height_km) {
  const Recurrence& rec = recurrence();

  // Geodetic to geocentric spherical: the point's distance r from the
  // centre and its geocentric latitude φ' as μ = sin φ', ν = cos φ'. At a
  // pole ν is exactly 0, whatever cos(π/2) rounds to.
  const bool at_pole = std::abs(latitude_deg) >= 90;
  const double sin_phi = at_pole ? std::copysign(1.0, latitude_deg) : place.sin_phi;
  const double cos_phi = at_pole ? 0.0 : place.cos_phi;
  const double rc = kSemiMajorAxis / std::sqrt(1 - (kEccentricitySquared * sin_phi * sin_phi));
  const double p = (rc + height_km) * cos_phi;
  const double zc = ((rc * (1 - kEccentricitySquared)) + height_km) * sin_phi;
  const double r = std::sqrt((p * p) + (zc * zc));
  const double mu = zc / r;
  const double nu = p / r;

  // cos mλ and sin mλ by the angle-sum recurrence.
  const double cos_lambda = place.cos_lambda;
  const double sin_lambda = place.sin_lambda;
  std::array<double, kN + 1> cos_m{};
  std::array<double, kN + 1> sin_m{};
  cos_m[0] = 1;
  for (int m = 1; m <= kN; ++m) {
    cos_m[m] = (cos_m[m - 1] * cos_lambda) - (sin_m[m - 1] * sin_lambda);
    sin_m[m] = (sin_m[m - 1] * cos_lambda) + (cos_m[m - 1] * sin_lambda);
  }

  // The field in the geocentric frame (X' north, Y' east, Z' down), from
  // the gradient of the potential V = a Σ (a/r)^(n+1) Σ (g cos mλ + h sin mλ) P(n, m):
  //   X' = −Σ (a/r)^(n+2) Σ (g cos mλ + h sin mλ) dP(n, m)/dφ'
  //   Y' = Σ (a/r)^(n+2) Σ m (g sin mλ − h cos mλ) P(n, m) / ν
  //   Z' = −Σ (n + 1) (a/r)^(n+2) Σ (g cos mλ + h sin mλ) P(n, m)
  // The functions are worked out n by n, each from the two rows before it.
  // Every entry is written before it is read: (0, 0) here, the others row by row.
  std::array<double, kTriangle> leg;  // NOLINT(cppcoreguidelines-pro-type-member-init): P(n, m)
  std::array<double, kTriangle>
      dleg;  // NOLINT(cppcoreguidelines-pro-type-member-init): dP(n, m)/dφ'
  leg[0] = 1;
  dleg[0] = 0;
  const double ratio = kReferenceRadius / r;
  double ratio_power = ratio * ratio;  // (a/r)^(n+2), from n = 0
  double north = 0;
  double east = 0;
  double down = 0;
  double pole_sign = 1;  // (sin φ)^(n−1), that is (±1)^(n−1), at a pole
  for (int n = 1; n <= kN; ++n) {
    ratio_power *= ratio;
    double sum_north = 0;
    double sum_east = 0;
    double sum_down = 0;
    // The row's functions first: from the row above (k − n) and the one
    // above that (k − 2n + 1), the last from the diagonal before it.
    const int row = index(n, 0);
    for (int k = row; k < row + n; ++k) {
      const int above = k - n;
      leg[k] = rec.a[k] * mu * leg[above];
      dleg[k] = rec.a[k] * ((nu * leg[above]) + (mu * dleg[above]));
      if (k < row + n - 1) {  // m ≤ n − 2
        const int two_above = k - (2 * n) + 1;
        leg[k] -= rec.b[k] * leg[two_above];
        dleg[k] -= rec.b[k] * dleg[two_above];
      }
    }
    {
      const int k = row + n;
      const int diagonal = k - n - 1;
      leg[k] = rec.d[n] * nu * leg[diagonal];
      dleg[k] = rec.d[n] * ((nu * dleg[diagonal]) - (mu * leg[diagonal]));
    }
    for (int m = 0; m <= n; ++m) {
      const int k = row + m;
      const double g = year.g[k - 1];
      const double h = year.h[k - 1];
      const double in_phase = (g * cos_m[m]) + (h * sin_m[m]);
      sum_north += in_phase * dleg[k];
      sum_down += in_phase * leg[k];
      if (!at_pole) {
        sum_east += m * ((g * sin_m[m]) - (h * cos_m[m])) * leg[k];
      } else if (m == 1) {
        sum_east += ((g * sin_m[1]) - (h * cos_m[1])) * pole_sign * rec.pole[n];
      }
    }
    pole_sign *= sin_phi;
    north -= ratio_power * sum_north;
    east += ratio_power * sum_east;
    down -= (n + 1) * ratio_power * sum_down;
  }
  if (!at_pole) {
    east /= nu;
  }

  // Back to the geodetic frame: a turn by φ' − φ about the east axis.
  const double sin_psi = (mu * cos_phi) - (nu * sin_phi);
  const double cos_psi = (nu * cos_phi) + (mu * sin_phi);
  return {(north * cos_psi) - (down * sin_psi), east, (north * sin_psi) + (down * cos_psi)};
}

}  // namespace lookangle::sky
