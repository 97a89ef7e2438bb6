#pragma once

#include <array>
#include <cstddef>

// The World Magnetic Model 2025 of NOAA NCEI and the British Geological
// Survey: the Earth's main field as spherical harmonics to degree and order
// 12, with a secular variation linear in time from the epoch.
namespace lookangle::sky {

// The years the model is made for, as decimal years (2025.5 is mid-2025).
inline constexpr double kWmmStart = 2025.0;  // also the epoch of the coefficients
inline constexpr double kWmmEnd = 2030.0;

// Whether `decimal_year` is within [kWmmStart, kWmmEnd] (NaN is not).
constexpr bool wmm2025_valid(double decimal_year) {
  return decimal_year >= kWmmStart && decimal_year <= kWmmEnd;
}

// The field in the local geodetic frame (north, east, down): components and
// intensities in nT, angles in degrees.
struct MagneticField {
  double x, y, z;      // north, east, down
  double h, f;         // horizontal intensity √(x² + y²), total intensity √(h² + z²)
  double inclination;  // the dip below the horizontal, down positive, [-90, 90]
  double declination;  // east of true north positive, (-180, 180]
};

// The model's field at geodetic (WGS-84) `latitude_deg` in [-90, 90] and
// `longitude_deg` (east positive), `height_km` above the ellipsoid, at
// `decimal_year`. Years outside the model's span are extrapolated along the
// secular variation: check wmm2025_valid first. At a pole (latitude ±90) north
// and east are those of the meridian `longitude_deg`, the limit of the field
// on approaching the pole along it.
MagneticField wmm2025(double latitude_deg, double longitude_deg, double height_km,
                      double decimal_year);

// One row of the published coefficient file: degree n, order m, the Gauss
// coefficients (nT) at the epoch and their secular variation (nT a year).
struct WmmCoefficient {
  int n, m;
  double g, h;
  double g_rate, h_rate;
};

inline constexpr int kWmmDegree = 12;
inline constexpr std::size_t kWmmCoefficientCount = 90;  // (n, m) from (1, 0) to (12, 12)

// The rows of data/wmm/WMM2025.COF in the file's order, n then m ascending;
// generated from the file at build time.
extern const std::array<WmmCoefficient, kWmmCoefficientCount> kWmm2025Coefficients;

// The model's Gauss coefficients (nT) at one decimal year, g + (t − 2025) ġ
// and h + (t − 2025) ḣ, in the order of kWmm2025Coefficients: worked out
// once for the many sites of a run at one instant.
struct WmmYear {
  double decimal_year = 0;
  std::array<double, kWmmCoefficientCount> g{};
  std::array<double, kWmmCoefficientCount> h{};
};
WmmYear wmm2025_year(double decimal_year);

// As wmm2025(latitude_deg, longitude_deg, height_km, year.decimal_year), the
// same bits.
MagneticField wmm2025(const WmmYear& year, double latitude_deg, double longitude_deg,
                      double height_km);

// The field's components alone (nT: north, east, down), for what needs no
// more than the horizontal: MagneticField's x, y and z, the same bits.
struct MagneticComponents {
  double x, y, z;
};
MagneticComponents wmm2025_components(const WmmYear& year, double latitude_deg,
                                      double longitude_deg, double height_km);

// The sines and cosines of a place's geodetic latitude φ and longitude λ as
// std::sin and std::cos give them of the degrees times kRadian, for one who
// has them already: an Observer's local frame holds them (sin φ is up.z, cos φ
// north.z, sin λ −east.x, cos λ east.y).
struct PlaceSines {
  double sin_phi, cos_phi, sin_lambda, cos_lambda;
};

// As wmm2025_components(year, latitude_deg, longitude_deg, height_km), the
// same bits, the place's sines given.
MagneticComponents wmm2025_components(const WmmYear& year, double latitude_deg,
                                      const PlaceSines& place, double height_km);

// MagneticField's h and declination from the components, the same bits.
double horizontal_intensity(const MagneticComponents& field);
double declination_of(const MagneticComponents& field);

}  // namespace lookangle::sky
