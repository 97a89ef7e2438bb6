// The downlink budget: its clear-sky and rain terms against a case worked
// out by hand, the DVB-S2 thresholds, the share of the year a carrier
// works, the smallest dish for a share, and the checks of the inputs.
#include "sky/link_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using lookangle::sky::availability;
using lookangle::sky::Downlink;
using lookangle::sky::RainSite;
using lookangle::sky::Reach;
using lookangle::sky::smallest_dish;

constexpr double kDb = 1e-9;

// A 60 cm dish (η 0.65) with a 0.7 dB LNB under a 30 K sky, 38000 km from a
// 52 dBW satellite at 12 GHz, a 27.5 Mbaud carrier needing 7.6 dB (8PSK 2/3
// and 1 dB of implementation margin). Worked out apart from the code:
//   λ      = 299792458 / 12e9                          = 0.024982704833 m
//   Lfs    = 20 log10(4π × 3.8e7 / λ)                  = 205.627080075 dB
//   G      = 10 log10(0.65 (π × 0.6 / λ)²)             = 35.682366890 dBi
//   Tlnb   = 290 (10^0.07 − 1)                         = 50.720290932 K
//   T      = 30 + Tlnb                                 = 80.720290932 K
//   G/T    = G − 10 log10 T                            = 16.612539705 dB/K
//   C/N0   = 52 − Lfs + G/T + 228.599167173            = 91.584626803 dB(Hz)
//   C/N    = C/N0 − 10 log10(27.5e6)                   = 17.191299865 dB
// and through rain of 3 dB:
//   ΔT     = 275 (1 − 10^−0.3)                         = 137.173510753 K
//   C/N0   = 52 − Lfs − 3 + G − 10 log10(T + ΔT) + 228.599167173 = 84.272005226 dB(Hz)
//   C/N    = 9.878678287 dB
Downlink worked_case() {
  Downlink link{};
  link.eirp_dbw = 52;
  link.frequency_ghz = 12;
  link.range_km = 38000;
  link.dish_m = 0.6;
  link.lnb_temperature_k = lookangle::sky::noise_temperature_k(0.7);
  link.symbol_rate_baud = 27.5e6;
  link.required_cn_db = 6.6 + 1;
  return link;
}

TEST(LinkBudget, ClearSkyTermsOfAWorkedCase) {
  const Downlink link = worked_case();
  EXPECT_NEAR(lookangle::sky::wavelength_m(12), 0.024982704833, 1e-12);
  EXPECT_NEAR(link.lnb_temperature_k, 50.720290932, 1e-9);
  const auto clear = lookangle::sky::clear_sky(link);
  EXPECT_NEAR(clear.free_space_loss_db, 205.627080075, kDb);
  EXPECT_NEAR(clear.gain_dbi, 35.682366890, kDb);
  EXPECT_EQ(clear.pointing_loss_db, 0);
  EXPECT_NEAR(clear.system_temperature_k, 80.720290932, 1e-9);
  EXPECT_NEAR(clear.g_over_t_db_k, 16.612539705, kDb);
  EXPECT_NEAR(clear.cn0_dbhz, 91.584626803, kDb);
  EXPECT_NEAR(clear.cn_db, 17.191299865, kDb);
  EXPECT_NEAR(clear.margin_db, 17.191299865 - 7.6, kDb);
}

TEST(LinkBudget, RainTermsOfAWorkedCase) {
  const auto rain = lookangle::sky::in_rain(worked_case(), 3);
  EXPECT_EQ(rain.attenuation_db, 3);
  EXPECT_NEAR(rain.sky_noise_rise_k, 137.173510753, 1e-9);
  EXPECT_NEAR(rain.system_temperature_k, 80.720290932 + 137.173510753, 1e-9);
  EXPECT_NEAR(rain.cn0_dbhz, 84.272005226, kDb);
  EXPECT_NEAR(rain.cn_db, 9.878678287, kDb);
  EXPECT_NEAR(rain.margin_db, 9.878678287 - 7.6, kDb);
  // No rain, no change; heavy rain's sky nears the medium's 275 K.
  const auto dry = lookangle::sky::in_rain(worked_case(), 0);
  EXPECT_EQ(dry.sky_noise_rise_k, 0);
  EXPECT_NEAR(dry.cn_db, 17.191299865, kDb);
  EXPECT_NEAR(lookangle::sky::rain_sky_noise_k(60), 275, 1e-3);
}

TEST(LinkBudget, PointingLossIsThreeDecibelsHalfABeamwidthOff) {
  const double beam = lookangle::sky::half_power_beamwidth_deg(0.6, 12);
  EXPECT_NEAR(beam, 70 * 0.024982704833 / 0.6, 1e-10);  // about 2.9°
  EXPECT_NEAR(lookangle::sky::pointing_loss_db(beam / 2, beam), 3, 1e-12);
  EXPECT_EQ(lookangle::sky::pointing_loss_db(0, beam), 0);
  Downlink link = worked_case();
  link.pointing_error_deg = beam / 2;
  const auto clear = lookangle::sky::clear_sky(link);
  EXPECT_NEAR(clear.pointing_loss_db, 3, 1e-12);
  EXPECT_NEAR(clear.cn0_dbhz, 91.584626803 - 3, kDb);
}

TEST(DvbS2, ThresholdsByName) {
  const struct {
    const char* name;
    double es_n0_db;
  } cases[] = {{"qpsk-1/4", -2.4},   {"qpsk-2/5", 0.0},    {"qpsk-9/10", 6.5},
               {"8psk-3/5", 5.5},    {"8psk-2/3", 6.6},    {"8psk-9/10", 11.0},
               {"16apsk-2/3", 9.0},  {"16apsk-8/9", 12.9}, {"32apsk-3/4", 12.6},
               {"32apsk-9/10", 16.1}};
  for (const auto& c : cases) {
    const auto threshold = lookangle::sky::dvbs2_threshold_db(c.name);
    ASSERT_TRUE(threshold) << c.name;
    EXPECT_EQ(*threshold, c.es_n0_db) << c.name;
  }
  for (const char* unknown : {"", "8psk", "8PSK-2/3", "8psk-1/2", "64apsk-2/3", "qpsk-1/4 "}) {
    EXPECT_FALSE(lookangle::sky::dvbs2_threshold_db(unknown)) << unknown;
  }
  // Each modulation's thresholds rise with the code rate, and no name repeats.
  std::set<std::string_view> names;
  const auto& table = lookangle::sky::kDvbS2Modcods;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name.view();
    if (i > 0) {
      const auto modulation = [](std::string_view name) { return name.substr(0, name.find('-')); };
      if (modulation(table[i].name) == modulation(table[i - 1].name)) {
        EXPECT_GT(table[i].es_n0_db, table[i - 1].es_n0_db) << table[i].name.view();
      }
    }
  }
}

// London's validation site of P.618 (R0.01 26.5 mm/h, hR from the map) at
// 12 GHz, horizontal.
RainSite london() {
  return {51.5, 0.031, 31.08, 0, 26.48, lookangle::sky::rain_height_km(51.5, -0.14)};
}

TEST(Availability, TheShareOfTheYearAndTheHoursLost) {
  const Downlink link = worked_case();
  const auto a = availability(link, london(), 99.9);
  EXPECT_NEAR(a.hours_lost, 8.766, 1e-9);  // 0.1 % of 365.25 days: "about 8.8 hours"
  const double rain =
      lookangle::sky::rain_attenuation(lookangle::sky::rain_path(london(), 12), 0.1);
  EXPECT_NEAR(a.rain.attenuation_db, rain, 1e-12);
  EXPECT_NEAR(a.rain.margin_db, lookangle::sky::in_rain(link, rain).margin_db, 1e-12);
  EXPECT_TRUE(a.met);
  // Where it reaches, the margin in the rain of the year's rest is 0.
  ASSERT_EQ(a.reach, Reach::within);
  EXPECT_GT(a.achieved_percent, 99.9);
  const double p = 100 - a.achieved_percent;
  const double at = lookangle::sky::rain_attenuation(lookangle::sky::rain_path(london(), 12), p);
  EXPECT_NEAR(lookangle::sky::in_rain(link, at).margin_db, 0, 1e-6);
  EXPECT_NEAR(a.achieved_hours_lost, p / 100 * 8766, 1e-9);
}

TEST(Availability, ShortOfTheAskedShareAndBeyondTheModel) {
  Downlink link = worked_case();
  // The EIRP at which the clear sky's margin is 0.
  const double threshold = link.eirp_dbw - lookangle::sky::clear_sky(link).margin_db;
  const struct {
    double eirp_dbw;
    double asked;
    bool met;
    Reach reach;
  } cases[] = {
      {52, 99.999, false, Reach::within},             // short at 0.001 %: reaches less
      {30, 99.0, false, Reach::none},                 // short even in clear sky
      {threshold + 0.01, 99.0, false, Reach::below},  // rain of more than 5 % takes it
      {threshold - 0.01, 99.0, false, Reach::none},
      {80, 99.999, true, Reach::beyond},  // works through the worst rain of the model
  };
  for (const auto& c : cases) {
    link.eirp_dbw = c.eirp_dbw;
    const auto a = availability(link, london(), c.asked);
    EXPECT_EQ(a.met, c.met) << c.eirp_dbw;
    EXPECT_EQ(a.reach, c.reach) << c.eirp_dbw;
    EXPECT_EQ(a.met, a.rain.margin_db >= 0) << c.eirp_dbw;
    if (c.reach == Reach::within && !c.met) {
      EXPECT_LT(a.achieved_percent, c.asked) << c.eirp_dbw;
    }
  }
}

// With the dish `cm` centimetres across, whether the budget meets `asked`.
bool meets(Downlink link, const RainSite& site, double asked, int cm) {
  link.dish_m = cm / 100.0;
  return availability(link, site, asked).met;
}

TEST(SmallestDish, MeetsTheShareAndACentimetreLessDoesNot) {
  const RainSite sites[] = {
      london(),
      {22.9, 0, 22.28, 0, 50.64, lookangle::sky::rain_height_km(22.9, -43.23)},      // Rio
      {3.133, 0.05, 85.8, 90, 99.15, lookangle::sky::rain_height_km(3.133, 101.7)},  // KL
  };
  for (const auto& site : sites) {
    for (const double eirp : {46.0, 50.0, 54.0}) {
      for (const double asked : {99.0, 99.5, 99.9, 99.99}) {
        for (const double error : {0.0, 0.2}) {
          Downlink link = worked_case();
          link.eirp_dbw = eirp;
          link.pointing_error_deg = error;
          const auto choice = smallest_dish(link, site, asked);
          SCOPED_TRACE(std::to_string(site.latitude_deg) + "°, " + std::to_string(eirp) + " dBW, " +
                       std::to_string(asked) + " %, pointing " + std::to_string(error) + "°");
          if (!choice.smallest_cm) {
            // None meets it: not the largest standard size either.
            EXPECT_FALSE(meets(link, site, asked, 180));
            EXPECT_FALSE(choice.standard_above_cm);
            continue;
          }
          const int cm = *choice.smallest_cm;
          EXPECT_TRUE(meets(link, site, asked, cm)) << cm;
          EXPECT_FALSE(meets(link, site, asked, cm - 1)) << cm;
          if (choice.standard_below_cm) {
            EXPECT_LT(*choice.standard_below_cm, cm);
            EXPECT_FALSE(meets(link, site, asked, *choice.standard_below_cm));
          } else {
            EXPECT_LT(cm, 45 + 1);
          }
          if (choice.standard_above_cm) {
            EXPECT_GE(*choice.standard_above_cm, cm);
            EXPECT_TRUE(meets(link, site, asked, *choice.standard_above_cm));
          }
        }
      }
    }
  }
}

TEST(SmallestDish, TheStandardSizesEitherSide) {
  Downlink link = worked_case();
  // From a dish smaller than every standard size to one larger than all.
  for (const double eirp : {40.0, 43.0, 46.0, 49.0, 52.0, 58.0}) {
    link.eirp_dbw = eirp;
    const auto choice = smallest_dish(link, london(), 99.9);
    ASSERT_TRUE(choice.smallest_cm) << eirp;
    const int cm = *choice.smallest_cm;
    std::optional<int> below;
    std::optional<int> above;
    for (const int standard : {45, 60, 80, 90, 100, 120, 150, 180}) {
      if (standard < cm) {
        below = standard;
      } else if (!above) {
        above = standard;
      }
    }
    EXPECT_EQ(choice.standard_below_cm, below) << eirp << " dBW, " << cm << " cm";
    EXPECT_EQ(choice.standard_above_cm, above) << eirp << " dBW, " << cm << " cm";
  }
  link.eirp_dbw = 40;
  link.required_cn_db = 70;  // none up to 100 m
  const auto none = smallest_dish(link, london(), 99.9);
  EXPECT_FALSE(none.smallest_cm);
  EXPECT_FALSE(none.standard_below_cm);
  EXPECT_FALSE(none.standard_above_cm);
  link.required_cn_db = 7.6;
  link.eirp_dbw = 75;  // the smallest searched, 10 cm, is enough
  EXPECT_EQ(smallest_dish(link, london(), 99.9).smallest_cm, 10);
}

TEST(BudgetInput, EachBadValueNamesItsRange) {
  using lookangle::sky::availability_error;
  using lookangle::sky::eirp_error;
  using lookangle::sky::rain_frequency_error;
  using lookangle::sky::rain_rate_error;
  const struct {
    std::string error;
    const char* range;  // empty: no error
  } cases[] = {
      {availability_error(99), ""},
      {availability_error(99.999), ""},
      {availability_error(98.99), "99 to 99.999 %"},
      {availability_error(99.9995), "99 to 99.999 %"},
      {availability_error(100), "99 to 99.999 %"},
      {rain_rate_error(0), ""},
      {rain_rate_error(42), ""},
      {rain_rate_error(-0.1), "0 to 300 mm/h"},
      {rain_rate_error(301), "0 to 300 mm/h"},
      {rain_frequency_error(1), ""},
      {rain_frequency_error(1000), ""},
      {rain_frequency_error(0.9), "1 to 1000 GHz"},
      {rain_frequency_error(1000.5), "1 to 1000 GHz"},
      {eirp_error(std::nullopt), "0 to 100 dBW"},
      {eirp_error(51.5), ""},
      {eirp_error(-3), "0 to 100 dBW"},
      {eirp_error(120), "0 to 100 dBW"},
  };
  for (const auto& c : cases) {
    if (std::string(c.range).empty()) {
      EXPECT_EQ(c.error, "");
    } else {
      EXPECT_NE(c.error.find(c.range), std::string::npos) << c.error;
    }
  }
  EXPECT_NE(eirp_error(std::nullopt).find("--eirp"), std::string::npos);
  EXPECT_NE(rain_rate_error(-1).find("below 0"), std::string::npos);
}

}  // namespace
