/*
 * Works out a satellite downlink in decibels, from single terms up to searches over rain and dish
 * size. The small term functions feed clear_sky, in_rain lowers that result for a given
 * attenuation, and availability and smallest_dish evaluate the rain margin repeatedly to find
 * where it crosses zero. No state is kept between calls. The calculations do not check their input
 * ranges; the functions at the end do that separately, returning a message or an empty string.
 */
#include "sky/link_budget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sky/earth.h"

namespace lookangle::sky {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

double decibels(double ratio) { return 10 * std::log10(ratio); }

double wavelength_m(double frequency_ghz) {
  // 1e6 is the 1e9 from GHz to Hz less the 1e3 from km to m. At 12 GHz this gives about 0.025 m.
  return kLightSpeed / (frequency_ghz * 1e6);  // km/s over Hz, in m
}

double free_space_loss_db(double range_km, double frequency_ghz) {
  // The range goes to metres to match the wavelength. 38000 km at 12 GHz gives about 205.6 dB.
  return 20 * std::log10(4 * kPi * range_km * 1000 / wavelength_m(frequency_ghz));
}

double antenna_gain_dbi(double diameter_m, double efficiency, double frequency_ghz) {
  // The dish's circumference in wavelengths: about 100.6 for 0.8 m at 12 GHz, which at efficiency
  // 0.65 makes about 38.2 dBi.
  const double turns = kPi * diameter_m / wavelength_m(frequency_ghz);
  return decibels(efficiency * turns * turns);
}

double half_power_beamwidth_deg(double diameter_m, double frequency_ghz) {
  return 70 * wavelength_m(frequency_ghz) / diameter_m;
}

double pointing_loss_db(double error_deg, double beamwidth_deg) {
  // The square drops the error's sign. An error of half a beamwidth loses 12 × 0.25 = 3 dB.
  const double share = error_deg / beamwidth_deg;
  return 12 * share * share;
}

bool within_main_lobe(double error_deg, double beamwidth_deg) {
  return error_deg <= kMainLobeEdge * beamwidth_deg;
}

double noise_temperature_k(double noise_figure_db) {
  // A figure of 0 dB gives 0 K; 3 dB gives about 289 K.
  return kReferenceTemperature * (std::pow(10.0, noise_figure_db / 10) - 1);
}

double rain_sky_noise_k(double attenuation_db) {
  // Rises from 0 K without rain toward the medium's temperature as the rain grows opaque: 3 dB
  // adds about 137 K.
  return kRainMediumTemperature * (1 - std::pow(10.0, -attenuation_db / 10));
}

// Ordered by modulation and then code rate, not by threshold: 8psk-3/5 needs less than the
// qpsk-9/10 before it. A search by threshold cannot assume sorted rows. The extern declaration in
// the header gives this constant external linkage.
constexpr std::array<Modcod, 28> kDvbS2Modcods{{
    {"qpsk-1/4", -2.4},   {"qpsk-1/3", -1.2},   {"qpsk-2/5", 0.0},     {"qpsk-1/2", 1.0},
    {"qpsk-3/5", 2.2},    {"qpsk-2/3", 3.1},    {"qpsk-3/4", 4.0},     {"qpsk-4/5", 4.6},
    {"qpsk-5/6", 5.2},    {"qpsk-8/9", 6.2},    {"qpsk-9/10", 6.5},    {"8psk-3/5", 5.5},
    {"8psk-2/3", 6.6},    {"8psk-3/4", 7.9},    {"8psk-5/6", 9.4},     {"8psk-8/9", 10.6},
    {"8psk-9/10", 11.0},  {"16apsk-2/3", 9.0},  {"16apsk-3/4", 10.2},  {"16apsk-4/5", 11.0},
    {"16apsk-5/6", 11.6}, {"16apsk-8/9", 12.9}, {"16apsk-9/10", 13.1}, {"32apsk-3/4", 12.6},
    {"32apsk-4/5", 13.6}, {"32apsk-5/6", 14.3}, {"32apsk-8/9", 15.7},  {"32apsk-9/10", 16.1},
}};

std::optional<double> dvbs2_threshold_db(std::string_view name) {
  const auto* found = std::find_if(kDvbS2Modcods.begin(), kDvbS2Modcods.end(),
                                   [&](const Modcod& modcod) { return modcod.name == name; });
  return found == kDvbS2Modcods.end() ? std::nullopt : std::optional<double>(found->es_n0_db);
}

ClearSky clear_sky(const Downlink& link) {
  ClearSky clear{};
  clear.free_space_loss_db = free_space_loss_db(link.range_km, link.frequency_ghz);
  clear.gain_dbi = antenna_gain_dbi(link.dish_m, link.efficiency, link.frequency_ghz);
  clear.pointing_loss_db =
      link.pointing_error_deg == 0
          ? 0
          : pointing_loss_db(link.pointing_error_deg,
                             half_power_beamwidth_deg(link.dish_m, link.frequency_ghz));
  // Noise adds in kelvin, so the sum is taken before going to decibels: 30 K and 50 K make 80 K,
  // or 19.0 dB.
  clear.system_temperature_k = link.sky_temperature_k + link.lnb_temperature_k;
  clear.g_over_t_db_k = clear.gain_dbi - decibels(clear.system_temperature_k);
  // The Boltzmann term is added because the constant already holds the minus sign. With 50 dBW,
  // 205.6 dB of path loss, no pointing loss and 19.2 dB/K, C/N0 is 92.2 dBHz.
  clear.cn0_dbhz = link.eirp_dbw - clear.free_space_loss_db - clear.pointing_loss_db +
                   clear.g_over_t_db_k + kBoltzmannDb;
  clear.cn_db = clear.cn0_dbhz - decibels(link.symbol_rate_baud);
  clear.margin_db = clear.cn_db - link.required_cn_db;
  return clear;
}

InRain in_rain(const Downlink& link, double attenuation_db) {
  const ClearSky clear = clear_sky(link);
  InRain rain{};
  rain.attenuation_db = attenuation_db;
  rain.sky_noise_rise_k = rain_sky_noise_k(attenuation_db);
  rain.system_temperature_k = clear.system_temperature_k + rain.sky_noise_rise_k;
  // Rain counts twice: it weakens the carrier and raises the noise. With 80 K in clear sky, 3 dB
  // of rain makes 217 K, so C/N0 falls by 3 + 4.3 = 7.3 dB. Quiet receivers lose more this way.
  rain.cn0_dbhz = clear.cn0_dbhz - attenuation_db -
                  decibels(rain.system_temperature_k / clear.system_temperature_k);
  rain.cn_db = rain.cn0_dbhz - decibels(link.symbol_rate_baud);
  rain.margin_db = rain.cn_db - link.required_cn_db;
  return rain;
}

RainPath rain_path(const RainSite& site, double frequency_ghz) {
  // The values are doubles matched by position, so their order must follow RainPath's; two swapped
  // would still compile.
  return {site.latitude_deg, site.station_height_km, frequency_ghz,      site.elevation_deg,
          site.tilt_deg,     site.rain_rate_mm_h,    site.rain_height_km};
}

namespace {

double hours_of(double percent_of_year) { return percent_of_year / 100 * kAverageYearHours; }

// The margin in the rain exceeded for p % of the year.
double margin_at(const Downlink& link, const RainPath& path, double p_percent) {
  return in_rain(link, rain_attenuation(path, p_percent)).margin_db;
}

// The p (%) at which the margin in rain is 0, the margin rising with p: by
// bisection on ln p within the model's range, both ends' margins of
// opposite signs.
double share_at_zero_margin(const Downlink& link, const RainPath& path) {
  // The logarithm spreads the steps evenly over a range of several decades. Throughout, low has a
  // negative margin and high one of at least 0, which availability establishes before calling.
  double low = std::log(kRainShareLow);  // margin below 0
  double high = std::log(kRainShareHigh);
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    // Stops once no double lies between the ends. The loop's cap bounds the work near p = 1, where
    // ln p is near 0 and doubles lie very densely.
    if (middle <= low || middle >= high) {
      break;
    }
    (margin_at(link, path, std::exp(middle)) < 0 ? low : high) = middle;
  }
  // The high end is returned because its margin is not negative.
  return std::exp(high);
}

}  // namespace

Availability availability(const Downlink& link, const RainSite& site, double asked_percent) {
  const RainPath path = rain_path(site, link.frequency_ghz);
  const double p = 100 - asked_percent;
  Availability result{};
  result.asked_percent = asked_percent;
  result.hours_lost = hours_of(p);
  result.rain = in_rain(link, rain_attenuation(path, p));
  result.met = result.rain.margin_db >= 0;
  // The order matters: clear sky is the best case, then the lightest rain of the model, then the
  // heaviest. Whatever passes all three tests has its zero bracketed for the bisection. A margin
  // of exactly 0 counts as working, as it does for met.
  if (clear_sky(link).margin_db < 0) {
    result.reach = Reach::none;
    result.achieved_percent = 0;
  } else if (margin_at(link, path, kRainShareHigh) < 0) {
    result.reach = Reach::below;
    result.achieved_percent = 100 - kRainShareHigh;
  } else if (margin_at(link, path, kRainShareLow) >= 0) {
    result.reach = Reach::beyond;
    result.achieved_percent = 100 - kRainShareLow;
  } else {
    result.reach = Reach::within;
    result.achieved_percent = 100 - share_at_zero_margin(link, path);
  }
  // With no reach the achieved share is 0, so this gives the whole year's 8766 hours.
  result.achieved_hours_lost = hours_of(100 - result.achieved_percent);
  return result;
}

namespace {

// The margin with a dish of `cm` centimetres, at p % of the year's rain of
// attenuation `attenuation_db`.
double margin_with(Downlink link, int cm, double attenuation_db) {
  // The link is a copy, so the caller's dish is untouched. Dividing by 100.0 keeps the fraction an
  // integer division would drop.
  link.dish_m = cm / 100.0;
  return in_rain(link, attenuation_db).margin_db;
}

}  // namespace

DishChoice smallest_dish(const Downlink& link, const RainSite& site, double asked_percent) {
  // Rain attenuation does not depend on the dish, so one value serves the whole search.
  const double attenuation =
      rain_attenuation(rain_path(site, link.frequency_ghz), 100 - asked_percent);
  // The margin grows with the dish as 20 log10 D; with a pointing error the
  // loss 12 (e D / 70 λ)² grows faster past D = (70 λ / e) √(20 / (24 ln 10)),
  // where the margin is greatest: the search stops there.
  int largest = kLargestDishCm;
  if (link.pointing_error_deg > 0) {
    const double peak_m = 70 * wavelength_m(link.frequency_ghz) / link.pointing_error_deg *
                          std::sqrt(20 / (24 * std::numbers::ln10));
    // Clamped before the cast, since a tiny error puts the peak beyond what an int holds. At 12
    // GHz and 0.5° the peak is about 2.10 m, so the search ends at 210 cm. A peak under
    // kSmallestDishCm leaves no size to try.
    largest = static_cast<int>(std::clamp(std::floor(peak_m * 100), 0.0, 1.0 * kLargestDishCm));
  }
  DishChoice choice;
  const auto meets = [&](int cm) { return margin_with(link, cm, attenuation) >= 0; };
  // The margin rises up to largest, so if that size fails, every smaller one does too and the
  // choice stays empty.
  if (largest >= kSmallestDishCm && meets(largest)) {
    // The least whole centimetre that meets it, by bisection on [low, high]:
    // high meets it; low does not, or is the range's start.
    int low = kSmallestDishCm;
    int high = largest;
    if (meets(low)) {
      high = low;
    }
    // For an answer of 73 cm between 10 and 210, high goes to 110, low to 60, high to 85, low to
    // 72, then high to 78, 75 and 73, where the ends are neighbours.
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      (meets(middle) ? high : low) = middle;
    }
    choice.smallest_cm = high;
  }
  if (!choice.smallest_cm) {
    return choice;
  }
  // Relies on the sizes being in ascending order: each one short of the answer replaces the last.
  // For 73 cm, below ends at 60 and above is 80; a size equal to the answer counts as above.
  for (const int standard : kStandardDishesCm) {
    if (standard < *choice.smallest_cm) {
      choice.standard_below_cm = standard;
    } else {
      // Up to the largest searched it meets, the margin rising; past it
      // (a pointing error's peak) it is worked out.
      if (standard <= largest || meets(standard)) {
        choice.standard_above_cm = standard;
      }
      // Later sizes need no test: either this one was taken, or it lies past the peak, where
      // larger dishes do worse.
      break;
    }
  }
  return choice;
}

namespace {

constexpr double kRainRateHigh = 300;  // mm/h: beyond the wettest R0.01 of the maps

}  // namespace

std::string availability_error(double percent) {
  // Tests for the accepted range, so a NaN fails both comparisons and gets the message. The limits
  // are also written out in the text and must be changed together with the constants.
  if (percent >= kAvailabilityLow && percent <= kAvailabilityHigh) {
    return {};
  }
  return "an availability outside 99 to 99.999 % of an average year (the rain model's 0.001 to "
         "1 % left to rain)";
}

std::string rain_rate_error(double mm_h) {
  if (mm_h >= 0 && mm_h <= kRainRateHigh) {
    return {};
  }
  return std::string(mm_h < 0 ? "a rain rate below 0" : "a rain rate above 300") +
         ": R0.01, the rate exceeded for 0.01 % of an average year, is 0 to 300 mm/h";
}

std::string rain_frequency_error(double ghz) {
  if (ghz >= kRainFitLowGhz && ghz <= kRainFitHighGhz) {
    return {};
  }
  return "a frequency outside 1 to 1000 GHz, the range of the ITU-R P.838 rain coefficients";
}

std::string eirp_error(std::optional<double> dbw) {
  // Absence is tested before the value is read; 0 dBW is a valid figure, distinct from none given.
  if (!dbw) {
    return "a link budget needs the satellite's EIRP toward the site: give --eirp=DBW, 0 to 100 "
           "dBW, from the operator's footprint map";
  }
  if (*dbw >= kEirpLow && *dbw <= kEirpHigh) {
    return {};
  }
  return "an EIRP outside 0 to 100 dBW: give the footprint map's figure at the site";
}

}  // namespace lookangle::sky
