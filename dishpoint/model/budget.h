#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sky/earth.h"
#include "sky/link_budget.h"
#include "sky/receiver.h"

// The receiver's side of a look: the downlink budget on the look's own path
// (sky/link_budget.h over the rain of sky/rain.h), with the smallest dish
// when none is given, and the LNB's tuning. Power in dBW, gains and losses in
// dB, temperatures in K, frequencies in GHz, shares of the year in percent.
namespace lookangle::dish {

// What a budget is computed with besides the look: the carrier's, the
// receiver's and the site's rain, as the options give them.
struct BudgetSettings {
  double eirp_dbw;
  double frequency_ghz;
  std::optional<double> dish_m;  // none: the smallest dish that meets the availability
  double efficiency = sky::kDefaultEfficiency;
  double lnb_temperature_k;                   // from the noise figure, or given
  std::optional<double> lnb_noise_figure_db;  // when given as a noise figure
  double symbol_rate_baud;
  std::string modcod;                   // "8psk-2/3", or "" for a required C/N given
  double threshold_db;                  // the modcod's Es/N0, or the required C/N given
  double implementation_margin_db = 0;  // added to the modcod's threshold
  sky::Polarisation polarisation;
  double rain_rate_mm_h;       // R0.01
  double availability = 99.9;  // asked, percent of an average year
};

// The C/N the receiver needs: the threshold and the implementation margin.
inline double required_cn_db(const BudgetSettings& settings) {
  return settings.threshold_db + settings.implementation_margin_db;
}

// Which dish the budget's figures are for.
enum class BudgetDish {
  given,     // --dish
  standard,  // the smallest standard size that meets the availability
  smallest,  // the smallest to the centimetre (no standard size up to 180 cm meets it)
  largest,   // none up to the search's end meets it: the largest standard size
};

// The budget of a look above the horizon.
struct BudgetFigures {
  double dish_m;  // the dish the figures are for
  BudgetDish dish;
  double tilt_deg;        // τ of the rain model, from the skew for a linear polarisation
  double rain_height_km;  // hR of ITU-R P.839-4 at the site
  // A fixed dish's greatest offset from the satellite along the track, degrees.
  std::optional<double> pointing_error_deg;
  // The offset lies beyond the main lobe of the budget's dish
  // (sky::within_main_lobe of its own beamwidth), where the pointing loss's
  // law no longer holds: the dish loses the satellite, and the pointing
  // loss, the C/N figures, the margin and the share of the year achieved
  // have no value (`clear` and `availability` hold the law's, unshown).
  bool outside_main_lobe = false;
  sky::ClearSky clear;
  sky::Availability availability;           // at the asked share; its rain the figures "in rain"
  std::optional<sky::DishChoice> smallest;  // without a dish given
};

// A look's budget: its settings and, above the horizon, its figures.
struct BudgetLook {
  const BudgetSettings* settings;
  std::optional<BudgetFigures> figures;
};

// The budget of the look at `site`. The station's height for the rain is
// the site's, taken as above mean sea level. `pointing_error_deg`: a fixed
// dish's greatest offset along a track, or none.
BudgetLook budget_of(const BudgetSettings& settings, const sky::Site& site, const sky::Look& look,
                     std::optional<double> pointing_error_deg);

// The LNB's settings and its tuning at the frequency, the same at every site.
struct LnbSettings {
  sky::Lnb lnb;
  double frequency_ghz;
  std::optional<sky::Polarisation> polarisation;
  sky::LnbTuning tuning;
};

// The share of an average year left to rain as the verdict shows it: p to
// two significant digits ("0.1", "0.026"), and the hours a year of that
// share (to two significant digits, "8.8", "23"; minutes below an hour).
std::string share_text(double p_percent);
std::string lost_time_text(double p_percent);

// The verdict: "works 99.9 % of an average year; lost about 8.8 hours a
// year to rain", or how far it falls short of the share asked, or that a
// fixed dish loses the satellite outside its main lobe.
inline constexpr std::string_view kLosesOutsideMainLobe =
    "does not work: a fixed dish loses the satellite outside its main lobe along the track";
std::string verdict_text(const BudgetFigures& figures, double asked_percent);

}  // namespace lookangle::dish
