#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/short_text.h"
#include "sky/rain.h"

// The downlink budget of one carrier from a stationary satellite to a dish:
// clear sky, rain at a share of the year (sky/rain.h), the margin over what
// the receiver needs, the share of an average year it works and the
// smallest dish that meets an asked share. Power in dBW, gains and losses
// in dB, temperatures in K, lengths as named (km, m), frequencies in GHz,
// symbol rates in baud, shares of the year in percent.
//
// Gaseous absorption (ITU-R P.676), clouds (P.840) and scintillation
// (P.618 §2.4) are left out: kLeftOut says so, for every format to say.
namespace lookangle::sky {

// What the budget leaves out, said in every format that shows a budget.
inline constexpr std::string_view kLeftOut =
    "gases, clouds and scintillation are left out (a few tenths of a dB at Ku band)";

inline constexpr double kDefaultEfficiency = 0.65;  // aperture efficiency, as the ITU rows assume
// The clear sky's antenna temperature, K: the sky's few kelvin and the
// ground the feed sees past the rim, a usual figure for a small Ku-band dish
// above 20° elevation (an assumption of the planner, not a model).
inline constexpr double kClearSkyTemperature = 30;
inline constexpr double kReferenceTemperature = 290;   // K, of a noise figure
inline constexpr double kRainMediumTemperature = 275;  // K, Tm of ITU-R P.618 §3 (260 to 280 K)
// −10 log10 of Boltzmann's constant 1.380649e-23 J/K (exact in the SI since
// 2019): 228.599 dB, the 228.6 of link budgets.
inline constexpr double kBoltzmannDb = 228.59916717321767;
inline constexpr double kAverageYearHours = 8766;  // 365.25 days

// ---- The terms ----

// 10 log10 of a power ratio.
double decibels(double ratio);
// λ = c / f, m.
double wavelength_m(double frequency_ghz);
// Lfs = 20 log10(4π d / λ), dB, for the slant range `range_km`.
double free_space_loss_db(double range_km, double frequency_ghz);
// G = 10 log10(η (π D / λ)²), dBi.
double antenna_gain_dbi(double diameter_m, double efficiency, double frequency_ghz);
// 70 λ / D, degrees: the usual estimate of a parabolic dish's half-power beamwidth.
double half_power_beamwidth_deg(double diameter_m, double frequency_ghz);
// 12 (e / θ3dB)² dB, the main lobe's parabola: the loss of a dish pointed
// `error_deg` off the satellite (within about one beamwidth).
double pointing_loss_db(double error_deg, double beamwidth_deg);
// Where the main lobe ends, in half-power beamwidths from the axis: a
// uniformly lit circular aperture's first null stands 1.22 λ/D from its
// axis, and its half-power beamwidth is 1.02 λ/D, so the null is 1.2 θ3dB
// out, where the parabola gives 17.3 dB. A tapered dish's null lies a
// little further, but its lobe leaves the parabola there as well: beyond
// this the law gives no loss worth a figure.
inline constexpr double kMainLobeEdge = 1.2;
// Whether a dish pointed `error_deg` off the satellite still holds it in its
// main lobe (kMainLobeEdge), where pointing_loss_db holds.
bool within_main_lobe(double error_deg, double beamwidth_deg);
// 290 (10^(NF/10) − 1), K: the LNB's noise temperature from its noise figure (dB).
double noise_temperature_k(double noise_figure_db);
// ΔT = Tm (1 − 10^(−A/10)), K: what rain of attenuation A (dB) adds to the sky.
double rain_sky_noise_k(double attenuation_db);

// ---- DVB-S2 ----

// The Es/N0 (dB) a modulation and code rate needs, quasi-error-free, normal
// frames, on a channel of white noise (EN 302 307 Table 13, to 0.1 dB).
struct Modcod {
  ShortText<15> name;  // "qpsk-1/4", "8psk-2/3", "16apsk-3/4", "32apsk-9/10"
  double es_n0_db;
};
extern const std::array<Modcod, 28> kDvbS2Modcods;
// The threshold of the modcod named `name` exactly (as kDvbS2Modcods writes it).
std::optional<double> dvbs2_threshold_db(std::string_view name);

// ---- The budget ----

struct Downlink {
  double eirp_dbw;       // the satellite's toward the site
  double frequency_ghz;  // received
  double range_km;       // the look's slant range
  double dish_m;         // diameter
  double efficiency = kDefaultEfficiency;
  double lnb_temperature_k;  // noise_temperature_k of a noise figure, or given
  double sky_temperature_k = kClearSkyTemperature;
  double symbol_rate_baud;  // the noise bandwidth
  double required_cn_db;    // the modcod's threshold and the implementation margin
  // A fixed dish's pointing off the satellite (a track of an inclined one),
  // degrees: its loss from the dish's own beamwidth. 0: none.
  double pointing_error_deg = 0;
};

struct ClearSky {
  double free_space_loss_db;
  double gain_dbi;
  double pointing_loss_db;
  double system_temperature_k;  // sky and LNB
  double g_over_t_db_k;         // G − 10 log10 T, dB/K
  double cn0_dbhz;              // EIRP − Lfs − Lpoint + G − 10 log10 T + 228.6
  double cn_db;                 // C/N0 − 10 log10(symbol rate)
  double margin_db;             // C/N − required
};
ClearSky clear_sky(const Downlink& link);

struct InRain {
  double attenuation_db;        // A, the rain's
  double sky_noise_rise_k;      // ΔT
  double system_temperature_k;  // clear sky's and ΔT
  double cn0_dbhz;
  double cn_db;
  double margin_db;
};
// The budget through rain of attenuation `attenuation_db`.
InRain in_rain(const Downlink& link, double attenuation_db);

// Where the rain falls: the path's figures besides the frequency (RainPath's).
struct RainSite {
  double latitude_deg;
  double station_height_km;  // above mean sea level
  double elevation_deg;
  double tilt_deg;        // τ (polarisation_tilt, sky/receiver.h)
  double rain_rate_mm_h;  // R0.01
  double rain_height_km;  // rain_height_km of the site
};
RainPath rain_path(const RainSite& site, double frequency_ghz);

// The shares of the year an availability may ask for, percent.
inline constexpr double kAvailabilityLow = 99;
inline constexpr double kAvailabilityHigh = 99.999;

// How the share of the year the carrier works compares with the rain
// model's range of 95 to 99.999 % (p from 5 % to 0.001 %).
enum class Reach {
  none,    // short even in clear sky
  below,   // works less than 95 % of the year: rain beyond the model takes it
  within,  // works `achieved_percent`
  beyond,  // works more than 99.999 % of the year
};

struct Availability {
  double asked_percent;
  double hours_lost;  // (100 − asked) % of an average year, hours
  InRain rain;        // the budget at p = 100 − asked
  bool met;           // the margin in that rain is at least 0
  Reach reach;
  // The share where the margin in rain is 0 (within), else the range's end
  // it passes (95 below, 99.999 beyond; 0 for none).
  double achieved_percent;
  double achieved_hours_lost;  // (100 − achieved) % of an average year, hours
};
// The budget at `asked_percent` (kAvailabilityLow to kAvailabilityHigh).
Availability availability(const Downlink& link, const RainSite& site, double asked_percent);

// ---- The smallest dish ----

inline constexpr std::array<int, 8> kStandardDishesCm{45, 60, 80, 90, 100, 120, 150, 180};
inline constexpr int kSmallestDishCm = 10;    // the search's range, the
inline constexpr int kLargestDishCm = 10000;  // --dish option's 0.1 to 100 m

struct DishChoice {
  // The smallest whole number of centimetres that meets the availability
  // (a centimetre less does not), from kSmallestDishCm; none when no dish up
  // to kLargestDishCm does (or, with a pointing error, none below the size
  // past which a narrower beam loses more than the gain brings).
  std::optional<int> smallest_cm;
  std::optional<int> standard_below_cm;  // the largest standard size short of it
  std::optional<int> standard_above_cm;  // the smallest standard size that meets it
};
// `link`'s dish_m is not read.
DishChoice smallest_dish(const Downlink& link, const RainSite& site, double asked_percent);

// ---- Input checks: "" when the value is good, else the usage error's text ----

// 99 to 99.999 %.
std::string availability_error(double percent);
// 0 to 300 mm/h.
std::string rain_rate_error(double mm_h);
// The P.838 fit's 1 to 1000 GHz.
std::string rain_frequency_error(double ghz);
// Given, and 0 to 100 dBW.
inline constexpr double kEirpLow = 0;
inline constexpr double kEirpHigh = 100;
std::string eirp_error(std::optional<double> dbw);

}  // namespace lookangle::sky
