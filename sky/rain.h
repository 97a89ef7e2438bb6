#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Rain on an Earth-space path, from the published recommendations of the
// ITU's Radiocommunication Sector: the specific attenuation of rain
// (ITU-R P.838-3), the rain height (ITU-R P.839-4) and the attenuation
// exceeded for a share of an average year (ITU-R P.618-13 §2.2.1.1).
// Frequencies in GHz, angles in degrees, heights and lengths in km, rain
// rates in mm/h, attenuations in dB, shares of the year in percent.
namespace lookangle::sky {

// ---- ITU-R P.838-3: rain's specific attenuation γR = k R^α ----

// The frequencies the coefficients' fit covers, GHz.
inline constexpr double kRainFitLowGhz = 1;
inline constexpr double kRainFitHighGhz = 1000;

struct RainCoefficients {
  double k;      // dB/km at 1 mm/h
  double alpha;  // the exponent of the rain rate
};

// The coefficients for horizontal and for vertical polarisation at
// `frequency_ghz` (within the fit's 1 to 1000 GHz).
RainCoefficients horizontal_rain_coefficients(double frequency_ghz);
RainCoefficients vertical_rain_coefficients(double frequency_ghz);

// The coefficients of a path at `elevation_deg` whose wave is polarised at
// `tilt_deg` from the local horizontal (0 horizontal, 90 vertical, 45
// circular): P.838-3's equations (4) and (5).
RainCoefficients rain_coefficients(double frequency_ghz, double elevation_deg, double tilt_deg);

// γR = k R^α, dB/km, for the rain rate `rain_rate_mm_h` (at least 0).
double specific_attenuation(const RainCoefficients& coefficients, double rain_rate_mm_h);

// ---- ITU-R P.839-4: the rain height ----

// The map's grid: rows of latitude from 90°N down to 90°S, columns of east
// longitude from 0° to 360°, kRainMapStep degrees apart.
inline constexpr std::size_t kRainMapRows = 121;
inline constexpr std::size_t kRainMapColumns = 241;
inline constexpr double kRainMapStep = 1.5;  // degrees

// The map of data/itu-r/p839-4-h0.txt, row by row from 90°N, each row west
// to east from 0°: the mean annual height h0 of the 0 °C isotherm above mean
// sea level, in whole metres (the file's km to three decimals). Generated
// from the file at build time.
extern const std::array<std::uint16_t, kRainMapRows * kRainMapColumns> kZeroDegreeIsothermMap;

// h0 at geodetic `latitude_deg` in [-90, 90] and `longitude_deg` (east
// positive, any turn), bilinear between the four grid points around it
// (ITU-R P.1144), km above mean sea level.
double zero_degree_isotherm_km(double latitude_deg, double longitude_deg);

// The rain height hR = h0 + 0.36 km, km above mean sea level.
double rain_height_km(double latitude_deg, double longitude_deg);

// ---- ITU-R P.618-13 §2.2.1.1: rain attenuation on the path ----

// The shares of an average year the method holds for, percent.
inline constexpr double kRainShareLow = 0.001;
inline constexpr double kRainShareHigh = 5;

// An Earth-space path through rain.
struct RainPath {
  double latitude_deg;       // the station's, for the reductions of P.618
  double station_height_km;  // hs, above mean sea level
  double frequency_ghz;      // P.618 holds the method good to 55 GHz
  double elevation_deg;      // above 0
  double tilt_deg;           // τ, the polarisation's from the local horizontal
  double rain_rate_mm_h;     // R0.01, exceeded for 0.01 % of an average year
  double rain_height_km;     // hR, above mean sea level (rain_height_km of the site)
};

// The steps of the method for 0.01 % of the year, each figure it names.
struct RainSteps {
  double slant_km;        // Ls, the path below the rain height
  double horizontal_km;   // LG = Ls cos θ
  double specific_db_km;  // γR
  double reduction;       // r0.01, the horizontal reduction factor
  double adjustment;      // v0.01, the vertical adjustment factor
  double effective_km;    // LE = LR v0.01
  double attenuation_db;  // A0.01 = γR LE
};

// Steps 2 to 9 of the method. With the rain height at or below the station
// (hR − hs ≤ 0), or no rain, every figure is 0.
RainSteps rain_steps(const RainPath& path);

// The attenuation exceeded for `p_percent` of an average year (step 10),
// dB, for p within kRainShareLow to kRainShareHigh.
double rain_attenuation(const RainPath& path, double p_percent);

}  // namespace lookangle::sky
