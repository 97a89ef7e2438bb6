/*
 * Turns a satellite look into receiver settings: the tilt that rain calculations use, the LNB's
 * supply voltage and intermediate frequency, and the bytes that steer a dish motor. The functions
 * keep no state. lnb_tuning calls on lnb_input_range only to explain a frequency that does not
 * fit, which it reports as text in its result, and diseqc_text prints the commands that goto_x
 * builds.
 */
#include "sky/receiver.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/number_text.h"

namespace lookangle::sky {

double polarisation_tilt(Polarisation polarisation, double skew_deg) {
  const double skew = std::fabs(skew_deg);
  switch (polarisation) {
    case Polarisation::horizontal:
      return skew;
    case Polarisation::vertical:
      return 90 - skew;
    case Polarisation::circular:
    case Polarisation::right_hand:
    case Polarisation::left_hand:
      break;
  }
  return 45;
}

std::optional<int> supply_volts(Polarisation polarisation) {
  switch (polarisation) {
    case Polarisation::vertical:
    case Polarisation::right_hand:
      return 13;
    case Polarisation::horizontal:
    case Polarisation::left_hand:
      return 18;
    case Polarisation::circular:
      break;
  }
  return std::nullopt;
}

namespace {

// GHz to the whole MHz: a range's ends as 10.7, not 10.700000000000001.
double to_mhz_step(double ghz) { return std::round(ghz * 1000) / 1000; }

std::string_view lnb_name(const Lnb& lnb) {
  switch (lnb.kind) {
    case LnbKind::universal:
      return "the universal LNB";
    case LnbKind::single:
      return "this single-LO LNB";
    case LnbKind::c_band:
      return "this C-band LNB";
  }
  return "";
}

}  // namespace

FrequencyRange lnb_input_range(const Lnb& lnb) {
  constexpr double kLow = kIfLowMhz / 1000;  // GHz
  constexpr double kHigh = kIfHighMhz / 1000;
  switch (lnb.kind) {
    case LnbKind::universal:
      return {to_mhz_step(kUniversalLowLo + kLow), to_mhz_step(kUniversalHighLo + kHigh)};
    case LnbKind::single:
      return {to_mhz_step(lnb.lo_ghz + kLow), to_mhz_step(lnb.lo_ghz + kHigh)};
    case LnbKind::c_band:
      break;
  }
  // With the LO above the band, the largest IF belongs to the lowest input, so the ends swap: an
  // LO of 5.15 GHz takes 5.15 - 2.15 = 3 to 5.15 - 0.95 = 4.2 GHz.
  return {to_mhz_step(lnb.lo_ghz - kHigh), to_mhz_step(lnb.lo_ghz - kLow)};
}

LnbTuning lnb_tuning(const Lnb& lnb, double frequency_ghz) {
  LnbTuning tuning{};
  tuning.band = LnbBand::single;
  tuning.lo_ghz = lnb.lo_ghz;
  if (lnb.kind == LnbKind::universal) {
    // 11.7 GHz itself counts as high, with an IF of 1100 MHz. The low oscillator would reach it
    // too, at 1950 MHz, so this test alone decides.
    const bool high = frequency_ghz >= kUniversalSwitch;
    tuning.band = high ? LnbBand::high : LnbBand::low;
    tuning.tone = high;
    tuning.lo_ghz = high ? kUniversalHighLo : kUniversalLowLo;
  }
  const double offset_ghz =
      lnb.kind == LnbKind::c_band ? tuning.lo_ghz - frequency_ghz : frequency_ghz - tuning.lo_ghz;
  // To the whole hertz, so that 12.75 GHz less 10.6 is 2150 MHz exactly.
  tuning.if_mhz = std::round(offset_ghz * 1e9) / 1e6;
  // Both limits are accepted, and a NaN ends in the error too. The other fields stay filled in, so
  // callers must check error before using them.
  if (!(tuning.if_mhz >= kIfLowMhz && tuning.if_mhz <= kIfHighMhz)) {
    const FrequencyRange range = lnb_input_range(lnb);
    tuning.error = "an IF of " + shortest_fixed_text(tuning.if_mhz) +
                   " MHz, outside the receiver's 950 to 2150 MHz: " + std::string(lnb_name(lnb)) +
                   " (LO " + shortest_fixed_text(tuning.lo_ghz) + " GHz) takes " +
                   shortest_fixed_text(range.low_ghz) + " to " +
                   shortest_fixed_text(range.high_ghz) + " GHz";
  }
  return tuning;
}

GotoX goto_x(double motor_angle_deg) {
  GotoX command{};
  // × 16 is exact, so a half sixteenth is a true tie, rounded away from 0
  // alike east and west.
  command.sixteenths = static_cast<int>(std::lround(motor_angle_deg * 16));
  const auto word = static_cast<std::uint16_t>(command.sixteenths);  // two's complement
  command.signed_form = {0xE0, 0x31, 0x6E, static_cast<std::uint8_t>(word >> 8),
                         static_cast<std::uint8_t>(word & 0xFF)};
  // Within ±180° the magnitude is at most 2880, 0xB40, so 12 bits hold it and the top nibble stays
  // free: 180° west ends in DB 40.
  const int magnitude = std::abs(command.sixteenths) & 0xFFF;
  // The sign is read after rounding, so a slight west such as -0.02° becomes 0 and is sent as
  // east.
  const int nibble = command.sixteenths < 0 ? 0xD0 : 0xE0;
  command.nibble_form = {0xE0, 0x31, 0x6E, static_cast<std::uint8_t>(nibble | (magnitude >> 8)),
                         static_cast<std::uint8_t>(magnitude & 0xFF)};
  return command;
}

std::string diseqc_text(const DiseqcCommand& command) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : command) {
    if (!text.empty()) {
      text += ' ';
    }
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace lookangle::sky
