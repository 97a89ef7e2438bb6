#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The receiver's side of a look: the polarisation as rain and the LNB's
// supply see it, the LNB's intermediate frequency, and the DiSEqC 1.2
// positioner command for a motor angle. Frequencies in GHz (the IF in MHz),
// angles in degrees.
namespace lookangle::sky {

// The polarisation a carrier is sent in; circular without its hand where the
// hand is not known.
enum class Polarisation { horizontal, vertical, circular, right_hand, left_hand };

// ITU-R P.838's tilt τ of the wave's electric field from the site's local
// horizontal, in [0, 90]: for a linear polarisation from the look's skew
// (sky::Look::skew, the angle by which the satellite's horizontal plane
// arrives turned at the site), |skew| for horizontal and 90 − |skew| for
// vertical; 45 for circular.
double polarisation_tilt(Polarisation polarisation, double skew_deg);

// The LNB's supply that selects the polarisation: 13 V vertical or
// right-hand circular, 18 V horizontal or left-hand; none for circular of no
// given hand.
std::optional<int> supply_volts(Polarisation polarisation);

// ---- The LNB ----

enum class LnbKind {
  universal,  // LO 9.75 GHz below 11.70 GHz, 10.60 GHz from it with the 22 kHz tone
  single,     // one LO below the band: IF = f − LO
  c_band,     // one LO above the band, inverted: IF = LO − f
};

inline constexpr double kUniversalLowLo = 9.75;   // GHz
inline constexpr double kUniversalHighLo = 10.6;  // GHz
inline constexpr double kUniversalSwitch = 11.7;  // GHz: the high band from here up
inline constexpr double kCBandLo = 5.15;          // GHz, the usual C-band LNB's
// The IF a receiver's tuner takes, MHz.
inline constexpr double kIfLowMhz = 950;
inline constexpr double kIfHighMhz = 2150;

struct Lnb {
  LnbKind kind = LnbKind::universal;
  double lo_ghz = 0;  // single and c_band; the universal's are fixed
};

enum class LnbBand { low, high, single };

struct LnbTuning {
  double lo_ghz;      // the local oscillator used
  double if_mhz;      // to the whole hertz
  LnbBand band;       // universal: low or high; else single
  bool tone;          // 22 kHz: on for the universal's high band
  std::string error;  // "" or the usage error: the IF outside 950 to 2150 MHz
};

// What the LNB makes of `frequency_ghz`.
LnbTuning lnb_tuning(const Lnb& lnb, double frequency_ghz);

// The input frequencies whose IF falls within 950 to 2150 MHz, GHz, to the
// MHz: the universal's 10.7 to 12.75, a single LO's LO + 0.95 to LO + 2.15,
// a C-band LO's LO − 2.15 to LO − 0.95.
struct FrequencyRange {
  double low_ghz;
  double high_ghz;
};
FrequencyRange lnb_input_range(const Lnb& lnb);

// ---- DiSEqC 1.2 "goto angular position" (GotoX) ----

// Framing E0 (from the master, no reply), address 31 (polar positioner),
// command 6E, and the angle's two bytes.
using DiseqcCommand = std::array<std::uint8_t, 5>;

struct GotoX {
  int sixteenths;  // the angle in sixteenths of a degree, rounded to the nearest, east positive
  // The positioner note's form: the angle as a signed 16-bit value
  // (20° east E0 31 6E 01 40, 20° west E0 31 6E FE C0).
  DiseqcCommand signed_form;
  // The form many receivers send: the magnitude in the low 12 bits, the top
  // nibble E east (0 too) and D west (20° east E0 31 6E E1 40, west D1 40).
  DiseqcCommand nibble_form;
};

// The command for `motor_angle_deg` (east positive; within ±180°, as
// dishpoint's motor angle is).
GotoX goto_x(double motor_angle_deg);

// The bytes as hexadecimal pairs apart by spaces: "E0 31 6E 01 40".
std::string diseqc_text(const DiseqcCommand& command);

}  // namespace lookangle::sky
