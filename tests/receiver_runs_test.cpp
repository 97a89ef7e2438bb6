// dishpoint's receiver's side, whole runs over a stand-in console: the link
// budget's figures worked out again here from the look's own JSON (its
// range, elevation, skew and site) by the published equations, the smallest
// dish against a centimetre less, the LNB's tuning and the GotoX bytes by
// hand, and the usage errors that name their range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "dishpoint_runs.h"
#include "fake_console.h"
#include "sky/rain.h"

namespace {

using nlohmann::json;

constexpr double kDb = 1e-9;
constexpr double kPi = std::numbers::pi;

json look_json(std::vector<std::string_view> args) {
  FakeConsole console;
  args.insert(args.begin(), {"-f", "json", "-t", "2026-12-24T12:00Z"});
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0) << console.errors;
  return json::parse(console.output);
}

// The budget's clear-sky and rain terms by the design's equations, apart
// from the code: λ = c / f, Lfs = 20 log10(4π d / λ), G = 10 log10(η (π D /
// λ)²), Tlnb = 290 (10^(NF/10) − 1), k = 1.380649e-23 J/K, ΔT = 275 (1 −
// 10^(−A/10)).
struct ByHand {
  double eirp, frequency_ghz, dish_m, efficiency, noise_figure_db, symbol_rate, required;

  [[nodiscard]] double lambda() const { return 299792458.0 / (frequency_ghz * 1e9); }
  [[nodiscard]] double lnb_k() const { return 290 * (std::pow(10, noise_figure_db / 10) - 1); }
  [[nodiscard]] double loss(double range_km) const {
    return 20 * std::log10(4 * kPi * range_km * 1000 / lambda());
  }
  [[nodiscard]] double gain(double dish) const {
    const double turns = kPi * dish / lambda();
    return 10 * std::log10(efficiency * turns * turns);
  }
  [[nodiscard]] double cn(double range_km, double dish, double rain_db) const {
    const double clear_t = 30 + lnb_k();
    const double rain_t = clear_t + 275 * (1 - std::pow(10, -rain_db / 10));
    return eirp - loss(range_km) - rain_db + gain(dish) - 10 * std::log10(rain_t) -
           10 * std::log10(1.380649e-23) - 10 * std::log10(symbol_rate);
  }
};

// The rain the ITU-R method gives on the look's path (sky/rain.h, proved
// against Study Group 3's rows in rain_test), with τ = |skew| for a
// horizontal carrier and 90 − |skew| for a vertical one.
double rain_of(const json& look, double frequency_ghz, double tilt, double rate, double p) {
  const double latitude = look["observer"]["latitude"];
  const double longitude = look["observer"]["longitude"];
  const double height_m = look["observer"]["height_m"];
  const lookangle::sky::RainPath path{latitude,
                                      height_m / 1000,
                                      frequency_ghz,
                                      look["elevation"],
                                      tilt,
                                      rate,
                                      lookangle::sky::rain_height_km(latitude, longitude)};
  return lookangle::sky::rain_attenuation(path, p);
}

TEST(ReceiverRuns, TheBudgetFollowsFromTheLooksOwnPath) {
  const json look =
      look_json({"--eirp=52", "--frequency=11.778", "--dish=0.6", "--symbol-rate=27.5",
                 "--modcod=8psk-2/3", "--rain-rate=30", "--polarisation=horizontal", "--height=120",
                 "28.2E", "0:7:12W", "51:30N"});
  const ByHand hand{52, 11.778, 0.6, 0.65, 0.7, 27.5e6, 6.6 + 0.5};
  const double range = look["range_km"];
  const double skew = look["skew"];
  EXPECT_NEAR(look["free_space_loss_db"].get<double>(), hand.loss(range), kDb);
  EXPECT_NEAR(look["gain_dbi"].get<double>(), hand.gain(0.6), kDb);
  EXPECT_EQ(look["pointing_loss_db"].get<double>(), 0);
  EXPECT_NEAR(look["system_temperature_k"].get<double>(), 30 + hand.lnb_k(), 1e-9);
  EXPECT_NEAR(look["g_over_t_db_k"].get<double>(),
              hand.gain(0.6) - 10 * std::log10(30 + hand.lnb_k()), kDb);
  EXPECT_NEAR(look["cn_db"].get<double>(), hand.cn(range, 0.6, 0), kDb);
  EXPECT_NEAR(look["cn0_dbhz"].get<double>(), hand.cn(range, 0.6, 0) + 10 * std::log10(27.5e6),
              kDb);
  EXPECT_NEAR(look["required_cn_db"].get<double>(), 7.1, 1e-12);
  // The tilt of a horizontal carrier is the skew's magnitude.
  EXPECT_NEAR(look["polarisation_tilt"].get<double>(), std::fabs(skew), 1e-12);
  const double rain = rain_of(look, 11.778, std::fabs(skew), 30, 0.1);
  EXPECT_NEAR(look["rain_attenuation_db"].get<double>(), rain, kDb);
  EXPECT_GT(rain, 1);
  EXPECT_NEAR(look["sky_noise_rise_k"].get<double>(), 275 * (1 - std::pow(10, -rain / 10)), 1e-9);
  EXPECT_NEAR(look["cn_rain_db"].get<double>(), hand.cn(range, 0.6, rain), kDb);
  EXPECT_NEAR(look["margin_db"].get<double>(), hand.cn(range, 0.6, rain) - 7.1, kDb);
  EXPECT_EQ(look["availability_met"], true);
  EXPECT_EQ(look["reach"], "within");
  // Where it works to, the margin in that share's rain is 0.
  const double achieved = look["achieved_percent"];
  EXPECT_NEAR(hand.cn(range, 0.6, rain_of(look, 11.778, std::fabs(skew), 30, 100 - achieved)), 7.1,
              1e-6);
  EXPECT_NEAR(look["hours_lost"].get<double>(), (100 - achieved) / 100 * 8766, 1e-9);
  EXPECT_EQ(look["left_out"],
            "gases, clouds and scintillation are left out (a few tenths of a dB at Ku band)");
  // The verdict's share and hours as the text shows them.
  char shown[32];
  static_cast<void>(std::snprintf(shown, sizeof shown, "works %.3f %%", achieved));
  EXPECT_TRUE(look["verdict"].get<std::string>().starts_with(shown)) << look["verdict"];
  EXPECT_FALSE(look.contains("smallest_dish_cm"));
}

TEST(ReceiverRuns, AVerticalCarriersTiltIsTheSkewsComplement) {
  const json look = look_json({"--eirp=52", "--frequency=12.5", "--dish=0.8", "--symbol-rate=30",
                               "--required-cn=9", "--rain-rate=60", "--polarisation=vertical",
                               "13E", "12.5E", "41.9N"});
  const double skew = look["skew"];
  EXPECT_NEAR(look["polarisation_tilt"].get<double>(), 90 - std::fabs(skew), 1e-12);
  EXPECT_NEAR(look["rain_attenuation_db"].get<double>(),
              rain_of(look, 12.5, 90 - std::fabs(skew), 60, 0.1), kDb);
}

// Along a track a dish fixed on the mean direction is off the satellite by
// up to the greatest offset e, its loss 12 (e / θ3dB)² with θ3dB = 70 λ / D
// of the budget's own dish; beyond 1.2 θ3dB, out of the main lobe, the law
// no longer holds and the dish loses the satellite: no pointing loss, no
// C/N, no margin and no share of the year, and the verdict says so. Over
// 24 h the inclined satellite strays 5.36° from the mean direction: outside
// a 0.80 m dish's lobe at 11.5 GHz (1.2 × 2.28°), inside a 0.30 m one's
// (1.2 × 6.08°); over 2 h it strays 0.62°.
TEST(ReceiverRuns, BeyondTheMainLobeAlongATrackTheDishLosesTheSatellite) {
  struct Case {
    std::string_view track;
    std::string_view dish;
    double dish_m;
    bool held;  // within the main lobe all along
  };
  const ByHand hand{50, 11.5, 0, 0.65, 0.7, 22e6, 4.0 + 0.5};
  for (const Case& c :
       {Case{"--track=2h", "--dish=0.8", 0.8, true}, Case{"--track=24h", "--dish=0.8", 0.8, false},
        Case{"--track=24h", "--dish=1.8", 1.8, false},
        Case{"--track=24h", "--dish=0.3", 0.3, true}}) {
    SCOPED_TRACE(std::string(c.track) + " " + std::string(c.dish));
    FakeConsole console;
    console.files["geo.tle"] =
        "SAMPLE INCLINED 64.5E\n"
        "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
        "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65718\n";
    const std::vector<std::string_view> args{"-f",
                                             "json",
                                             "-t",
                                             "2026-12-24T12:00Z",
                                             "-e",
                                             "geo.tle",
                                             c.track,
                                             "--step=20m",
                                             "--eirp=50",
                                             "--frequency=11.5",
                                             c.dish,
                                             "--symbol-rate=22",
                                             "--modcod=qpsk-3/4",
                                             "--rain-rate=40",
                                             "--polarisation=circular",
                                             "inclined",
                                             "0:7:12W",
                                             "51:30N"};
    ASSERT_EQ(lookangle::dish::run_dishpoint(console, args), 0) << console.errors;
    const json look = json::parse(console.output);
    const double offset = look["track_summary"]["greatest_offset"];
    const double beamwidth = 70 * hand.lambda() / c.dish_m;
    ASSERT_EQ(offset <= 1.2 * beamwidth, c.held) << offset << " " << beamwidth;
    // What the pointing does not touch stays.
    const double range = look["range_km"];
    EXPECT_NEAR(look["free_space_loss_db"].get<double>(), hand.loss(range), kDb);
    EXPECT_NEAR(look["gain_dbi"].get<double>(), hand.gain(c.dish_m), kDb);
    EXPECT_NEAR(look["g_over_t_db_k"].get<double>(),
                hand.gain(c.dish_m) - 10 * std::log10(30 + hand.lnb_k()), kDb);
    EXPECT_NEAR(look["required_cn_db"].get<double>(), 4.5, 1e-12);
    EXPECT_TRUE(look["rain_attenuation_db"].is_number());
    const std::string verdict = look["verdict"];
    const char* const loses =
        "does not work: a fixed dish loses the satellite outside its main lobe along the track";
    if (c.held) {
      const double loss = 12 * std::pow(offset / beamwidth, 2);
      EXPECT_NEAR(look["pointing_loss_db"].get<double>(), loss, 1e-9);
      EXPECT_NEAR(look["cn_db"].get<double>(), hand.cn(range, c.dish_m, 0) - loss, kDb);
      EXPECT_TRUE(look["margin_db"].is_number());
      EXPECT_TRUE(look["reach"].is_string());
      EXPECT_NE(verdict, loses);
    } else {
      for (const char* key : {"pointing_loss_db", "cn0_dbhz", "cn_db", "cn_rain_db", "margin_db",
                              "reach", "achieved_percent", "hours_lost"}) {
        EXPECT_TRUE(look[key].is_null()) << key << ": " << look[key];
      }
      EXPECT_EQ(look["availability_met"], false);
      EXPECT_EQ(verdict, loses);
    }
    // The text report says the same: no figure where the law does not hold.
    std::vector<std::string_view> text_args(args.begin() + 2, args.end());
    FakeConsole text;
    text.files = console.files;
    ASSERT_EQ(lookangle::dish::run_dishpoint(text, text_args), 0) << text.errors;
    EXPECT_NE(text.output.find("Verdict:          " + verdict + "\n"), std::string::npos)
        << text.output;
    for (const char* line : {"C/N0:", "C/N in rain:", "Margin:"}) {
      EXPECT_EQ(text.output.find(line) != std::string::npos, c.held) << line;
    }
    EXPECT_EQ(text.output.find("Pointing loss:    none: ") == std::string::npos, c.held);
  }
}

// The smallest dish meets the availability, and a centimetre less does not;
// the standard sizes are those either side of it.
TEST(ReceiverRuns, TheSmallestDishMeetsItAndACentimetreLessDoesNot) {
  for (const char* availability :
       {"--availability=99.5", "--availability=99.95", "--availability=99.99"}) {
    const json look = look_json({"--eirp=49", "--frequency=11.778", "--symbol-rate=27.5",
                                 "--modcod=8psk-3/4", "--rain-rate=30", availability,
                                 "--polarisation=vertical", "28.2E", "0:7:12W", "51:30N"});
    const double asked = std::stod(std::string(availability).substr(15));
    const ByHand hand{49, 11.778, 0, 0.65, 0.7, 27.5e6, 7.9 + 0.5};
    const double range = look["range_km"];
    const double rain =
        rain_of(look, 11.778, 90 - std::fabs(look["skew"].get<double>()), 30, 100 - asked);
    const int cm = look["smallest_dish_cm"];
    EXPECT_GE(hand.cn(range, cm / 100.0, rain), hand.required) << availability;
    EXPECT_LT(hand.cn(range, (cm - 1) / 100.0, rain), hand.required) << availability;
    const std::vector<int> standard{45, 60, 80, 90, 100, 120, 150, 180};
    int below = 0;
    int above = 0;
    for (const int size : standard) {
      if (size < cm) {
        below = size;
      } else if (above == 0) {
        above = size;
      }
    }
    EXPECT_EQ(look["standard_below_cm"].is_null() ? 0 : look["standard_below_cm"].get<int>(),
              below);
    EXPECT_EQ(look["standard_above_cm"].get<int>(), above) << availability;
    EXPECT_NEAR(look["budget_dish_m"].get<double>(), above / 100.0, 1e-12);
  }
}

TEST(ReceiverRuns, TheLnbsIfBandToneAndSupply) {
  struct Case {
    std::vector<std::string_view> options;
    double if_mhz;
    const char* band;
    bool tone;
    int volts;  // 0: none
  };
  const std::vector<Case> cases{
      {{"--lnb=universal", "--frequency=10.832", "--polarisation=vertical"},
       1082,
       "low",
       false,
       13},
      {{"--lnb=universal", "--frequency=11.7", "--polarisation=horizontal"},
       1100,
       "high",
       true,
       18},
      {{"--lnb=universal", "--frequency=12.75", "--polarisation=right-hand"},
       2150,
       "high",
       true,
       13},
      {{"--lnb=universal", "--frequency=10.7", "--polarisation=left-hand"}, 950, "low", false, 18},
      {{"--lnb=10.75", "--frequency=12.1", "--polarisation=circular"}, 1350, "single", false, 0},
      {{"--lnb=c-band", "--frequency=3.84"}, 1310, "single", false, 0},
      {{"--lnb=c-band=5.76", "--frequency=4.2"}, 1560, "single", false, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> args = c.options;
    args.insert(args.end(), {"19.2E", "0:7:12W", "51:30N"});
    const json look = look_json(args);
    const std::string name(c.options[0]);
    EXPECT_NEAR(look["if_mhz"].get<double>(), c.if_mhz, 1e-9) << name;
    EXPECT_EQ(look["lnb_band"], c.band) << name;
    EXPECT_EQ(look["lnb_tone"], c.tone) << name;
    if (c.volts == 0) {
      EXPECT_TRUE(look["lnb_supply_v"].is_null()) << name;
    } else {
      EXPECT_EQ(look["lnb_supply_v"].get<int>(), c.volts) << name;
    }
  }
}

// The bytes of each form from the motor angle the record shows, by hand:
// the angle in sixteenths, rounded; the signed form its 16-bit two's
// complement; the E/D form its magnitude under an E (east) or D (west).
TEST(ReceiverRuns, TheGotoXBytesOfTheMotorAngleShown) {
  for (const char* satellite : {"19.2E", "30W", "0.12W", "75W", "64.5E"}) {
    const json look = look_json({"--motor", satellite, "0:7:12W", "51:30N"});
    const double angle = look["motor"]["angle"];
    const long sixteenths = std::lround(angle * 16);
    const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(sixteenths));
    char signed_form[32];
    static_cast<void>(std::snprintf(signed_form, sizeof signed_form, "E0 31 6E %02X %02X",
                                    word >> 8, word & 0xFF));
    const long magnitude = std::labs(sixteenths);
    char nibble_form[32];
    static_cast<void>(std::snprintf(nibble_form, sizeof nibble_form, "E0 31 6E %X%lX %02lX",
                                    sixteenths < 0 ? 0xD : 0xE, magnitude >> 8, magnitude & 0xFF));
    EXPECT_EQ(look["goto_x_signed"], signed_form) << satellite << " " << angle;
    EXPECT_EQ(look["goto_x_nibble"], nibble_form) << satellite << " " << angle;
  }
}

// clang-format off
const Run kUsage[] = {
    {"availability beyond 99.999",
     {"--availability=99.9999", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --availability \"99.9999\": an availability outside 99 to 99.999 % of an average year (the rain model's 0.001 to 1 % left to rain)\n" + kTry,
     2},
    {"availability below 99",
     {"--availability=98", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --availability \"98\": an availability outside 99 to 99.999 % of an average year (the rain model's 0.001 to 1 % left to rain)\n" + kTry,
     2},
    {"rain rate below 0",
     {"--rain-rate=-1", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --rain-rate \"-1\": a rain rate below 0: R0.01, the rate exceeded for 0.01 % of an average year, is 0 to 300 mm/h\n" + kTry,
     2},
    {"a frequency below the rain fit's",
     {"--eirp=50", "--frequency=0.5", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --frequency \"0.5\": outside 1 to 100 GHz\n" + kTry,
     2},
    {"a budget without --eirp",
     {"--symbol-rate=27.5", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --symbol-rate: a link budget needs the satellite's EIRP toward the site: give --eirp=DBW, 0 to 100 dBW, from the operator's footprint map\n" + kTry,
     2},
    {"an EIRP beyond its range",
     {"--eirp=120", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --eirp \"120\": an EIRP outside 0 to 100 dBW: give the footprint map's figure at the site\n" + kTry,
     2},
    {"an IF beyond the receiver's",
     {"--lnb=universal", "--frequency=13", "28.2E", "0:7:12W", "51:30N"},
     "",
     "dishpoint: --lnb: an IF of 2400 MHz, outside the receiver's 950 to 2150 MHz: the universal LNB (LO 10.6 GHz) takes 10.7 to 12.75 GHz\n" + kTry,
     2},
};
// clang-format on

TEST(ReceiverRuns, BadInputIsAUsageErrorThatNamesTheRange) { expect_runs(kUsage); }

}  // namespace
