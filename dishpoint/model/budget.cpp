/*
 * Works out the link budget of one look at a satellite and puts its result into words. budget_of
 * settles the path through the rain, then the dish, and only then the clear-sky and availability
 * figures, which depend on that dish. The text functions work from shares of a year lost, in
 * percent, and pass them through the same rounding, so that the share and the hours printed side
 * by side agree.
 */
#include "dishpoint/model/budget.h"

#include <algorithm>
#include <cmath>

#include "common/decimal.h"
#include "common/fixed.h"
#include "sky/rain.h"

namespace lookangle::dish {

namespace {

// The budget's link to a dish of `dish_m`.
sky::Downlink downlink(const BudgetSettings& settings, const sky::Look& look, double dish_m,
                       std::optional<double> pointing_error_deg) {
  sky::Downlink link{};
  link.eirp_dbw = settings.eirp_dbw;
  link.frequency_ghz = settings.frequency_ghz;
  link.range_km = look.range_km;
  link.dish_m = dish_m;
  link.efficiency = settings.efficiency;
  link.lnb_temperature_k = settings.lnb_temperature_k;
  link.symbol_rate_baud = settings.symbol_rate_baud;
  link.required_cn_db = required_cn_db(settings);
  // An unknown pointing error counts as perfect pointing.
  link.pointing_error_deg = pointing_error_deg.value_or(0);
  return link;
}

// `value` to `decimals` places, the zeros that end its fraction dropped.
std::string trimmed(double value, int decimals) {
  std::string text = format_fixed(value, 0, decimals);
  // Only a text with a point is trimmed, or "100" would become "1"; "12.50" gives "12.5" and
  // "3.00" gives "3".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) {
      text.pop_back();
    }
  }
  return text;
}

// The decimals that show `value` (above 0) to two significant digits.
int two_digits(double value) {
  // For 0.12 the logarithm's floor is -1, giving 2 decimals; for 23 it is 1, giving none. Larger
  // values would go negative, hence the max.
  return std::max(0, 1 - static_cast<int>(std::floor(std::log10(value))));
}

// A span of hours to two significant digits: "8.8 hours", "23 hours",
// "5.3 minutes" below an hour.
std::string span_text(double hours) {
  const bool minutes = hours < 1;
  const double amount = minutes ? hours * 60 : hours;
  const std::string shown = trimmed(amount, amount < 10 ? 1 : 0);
  // The singular follows the text as shown, not the amount: 1.04 hours is shown as "1" and so
  // reads "1 hour".
  const bool one = shown == "1";
  return shown + (minutes ? (one ? " minute" : " minutes") : (one ? " hour" : " hours"));
}

// p as share_text shows it, read back.
double shown_share(double p_percent) { return read_decimal(share_text(p_percent)).value_or(0); }

// The sign is dropped because the callers say "short" after the figure.
std::string db_text(double db) { return format_fixed(std::fabs(db), 0, 2) + " dB"; }

}  // namespace

BudgetLook budget_of(const BudgetSettings& settings, const sky::Site& site, const sky::Look& look,
                     std::optional<double> pointing_error_deg) {
  // The result keeps the address of the settings, not a copy, so they must outlive it.
  BudgetLook budget{&settings, std::nullopt};
  if (!(look.elevation > 0)) {
    return budget;  // no path through the air to the satellite
  }
  BudgetFigures figures{};
  figures.tilt_deg = sky::polarisation_tilt(settings.polarisation, look.skew);
  figures.rain_height_km = sky::rain_height_km(site.latitude, site.longitude);
  figures.pointing_error_deg = pointing_error_deg;
  // The site's height is in metres and goes in as kilometres.
  const sky::RainSite rain{site.latitude,    site.height_m / 1000,    look.elevation,
                           figures.tilt_deg, settings.rain_rate_mm_h, figures.rain_height_km};
  if (settings.dish_m) {
    figures.dish_m = *settings.dish_m;
    figures.dish = BudgetDish::given;
  } else {
    // No dish is known yet, so the link goes in with 1 m in its place. A standard size is
    // preferred, then the exact smallest one; with neither, the last standard dish is used, so
    // that there are still figures to show.
    const sky::DishChoice choice = sky::smallest_dish(
        downlink(settings, look, 1, pointing_error_deg), rain, settings.availability);
    figures.smallest = choice;
    if (choice.standard_above_cm) {
      figures.dish_m = *choice.standard_above_cm / 100.0;
      figures.dish = BudgetDish::standard;
    } else if (choice.smallest_cm) {
      figures.dish_m = *choice.smallest_cm / 100.0;
      figures.dish = BudgetDish::smallest;
    } else {
      figures.dish_m = sky::kStandardDishesCm.back() / 100.0;
      figures.dish = BudgetDish::largest;
    }
  }
  // This needs the dish's size, since a larger dish has a narrower beam. Without a pointing error
  // it stays false.
  figures.outside_main_lobe =
      pointing_error_deg &&
      !sky::within_main_lobe(*pointing_error_deg,
                             sky::half_power_beamwidth_deg(figures.dish_m, settings.frequency_ghz));
  // The link is built again with the dish chosen, and both results below come from it.
  const sky::Downlink link = downlink(settings, look, figures.dish_m, pointing_error_deg);
  figures.clear = sky::clear_sky(link);
  figures.availability = sky::availability(link, rain, settings.availability);
  budget.figures = figures;
  return budget;
}

std::string share_text(double p_percent) { return trimmed(p_percent, two_digits(p_percent)); }

std::string lost_time_text(double p_percent) {
  // The time is taken from the rounded share: a p of 0.1234 is shown as 0.12, and the hours are
  // those of 0.12.
  return span_text(shown_share(p_percent) / 100 * sky::kAverageYearHours);
}

std::string verdict_text(const BudgetFigures& figures, double asked_percent) {
  // Tested first, so a dish pointed outside its main lobe gets this verdict whatever its
  // availability.
  if (figures.outside_main_lobe) {
    return std::string(kLosesOutsideMainLobe);
  }
  const sky::Availability& result = figures.availability;
  const std::string asked = trimmed(asked_percent, 3) + " %";
  switch (result.reach) {
    case sky::Reach::none:
      return "fails even in clear sky, " + db_text(figures.clear.margin_db) + " short";
    case sky::Reach::below:
      return "works less than 95 % of an average year, rain beyond the model's reach taking the "
             "rest; " +
             db_text(result.rain.margin_db) + " short at the " + asked + " asked";
    case sky::Reach::beyond:
      return "works more than 99.999 % of an average year; lost less than " +
             span_text(sky::kRainShareLow / 100 * sky::kAverageYearHours) + " a year to rain";
    case sky::Reach::within:
      break;
  }
  // With 99.8766 achieved, p is 0.1234 and is shown as 0.12, so the text says 99.88 %. Subtracting
  // the rounded share with the same decimals makes the two add up to 100.
  const double p = 100 - result.achieved_percent;
  const double shown = shown_share(p);
  std::string text = "works " + trimmed(100 - shown, two_digits(shown)) +
                     " % of an average year; lost about " + lost_time_text(p) + " a year to rain";
  // The shortfall is added only when the share asked for is not reached.
  if (!result.met) {
    text += "; " + db_text(result.rain.margin_db) + " short at the " + asked + " asked";
  }
  return text;
}

}  // namespace lookangle::dish
