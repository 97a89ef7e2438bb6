/*
 * Turns the text of one receiver option into a checked value in ReceiverOptions.
 * apply_receiver_option is the entry: it picks a reader by the rule's name, and that reader either
 * stores the value or returns a message, an empty string meaning success. Options are applied one
 * at a time onto the same struct, so a later value replaces an earlier one. lnb_temperature_k is
 * called afterwards, to settle which form of the LNB's noise counts.
 */
#include "dishpoint/cli/receiver_options.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/decimal.h"
#include "common/utf8.h"
#include "dishpoint/cli/options.h"
#include "dishpoint/model/suggest.h"

namespace lookangle::dish {

namespace {

// A number the model checks itself, with its own message naming the range.
std::string read_checked(std::string_view value, std::string_view what,
                         std::string (*check)(double), const std::string& label,
                         std::optional<double>& target) {
  const std::optional<double> read = read_decimal(value);
  if (!read) {
    return label + "not a number of " + std::string(what);
  }
  // The check returns its own message, so only the label is put before it; the target is written
  // only once both steps have passed.
  if (std::string error = check(*read); !error.empty()) {
    return label + error;
  }
  // Adding 0.0 turns a negative zero, as read from "-0", into a plain zero, so no minus sign
  // reaches later output.
  target = *read + 0.0;
  return {};
}

// Gives read_checked a function of the plain form it takes, a double in and a string out.
std::string eirp_check(double dbw) { return sky::eirp_error(dbw); }

// --lnb-noise: "0.7" (or "0.7dB"), a noise figure of 0 to 10 dB; "75K", a
// temperature of 1 to 3000 K.
constexpr double kMostNoiseFigure = 10;         // dB
constexpr double kLeastNoiseTemperature = 1;    // K
constexpr double kMostNoiseTemperature = 3000;  // K

std::string apply_lnb_noise(ReceiverOptions& options, std::string_view value,
                            const std::string& label) {
  // The suffix alone decides the unit: "75K" is read as 75 kelvin, while "0.7dB" and "0.7" are
  // both read as the figure 0.7.
  const bool kelvin = value.ends_with('K') || value.ends_with('k');
  std::string_view number = value;
  if (kelvin) {
    number.remove_suffix(1);
  } else if (number.ends_with("dB") || number.ends_with("db")) {
    number.remove_suffix(2);
  }
  const std::optional<double> read = read_decimal(number);
  if (!read) {
    return label + "not a noise figure in dB (0.7) or a temperature in K (75K)";
  }
  if (kelvin) {
    // Both ends are allowed. The test is a negated "inside", so a NaN would be refused too, which
    // a pair of "outside" comparisons would let through.
    if (!(*read >= kLeastNoiseTemperature && *read <= kMostNoiseTemperature)) {
      return label + "outside 1 to 3000 K";
    }
    options.lnb_temperature_k = *read;
    // Just one of the two forms stays set. The figure starts out with a default, so it has to be
    // cleared here.
    options.lnb_noise_figure_db.reset();
    return {};
  }
  if (!(*read >= 0 && *read <= kMostNoiseFigure)) {
    return label + "outside a noise figure's 0 to 10 dB (give a temperature as 75K)";
  }
  options.lnb_noise_figure_db = *read + 0.0;
  // Without this reset a temperature from an earlier --lnb-noise would still win, since
  // lnb_temperature_k looks at the temperature first.
  options.lnb_temperature_k.reset();
  return {};
}

std::string apply_modcod(ReceiverOptions& options, std::string_view value,
                         const std::string& label) {
  // Matching is done on a lower-case copy, so "QPSK-3/4" is found as "qpsk-3/4", and the
  // lower-case name is the one stored.
  std::string name(value);
  // The character goes through unsigned char because std::tolower is undefined for negative
  // values, which bytes above 127 can be where char is signed.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The name and its threshold are stored together, so modcod_db means something only while modcod
  // is set.
  if (const std::optional<double> threshold = sky::dvbs2_threshold_db(name)) {
    options.modcod = name;
    options.modcod_db = *threshold;
    return {};
  }
  std::vector<std::string_view> known;
  known.reserve(sky::kDvbS2Modcods.size());
  for (const sky::Modcod& modcod : sky::kDvbS2Modcods) {
    known.push_back(modcod.name);
  }
  std::vector<std::string> near;
  // nearest_words gives positions in `known`, which are turned back into names for the hint; when
  // nothing is near, the message ends without one.
  for (const std::size_t at : nearest_words(name, known, 3)) {
    near.emplace_back(known[at]);
  }
  return label +
         "not a DVB-S2 modulation and code rate: qpsk-1/4 to 9/10, 8psk-3/5 to 9/10, "
         "16apsk-2/3 to 9/10, 32apsk-3/4 to 9/10, as qpsk-3/4" +
         (near.empty() ? std::string() : " (did you mean " + alternatives(near) + "?)");
}

std::string apply_polarisation(ReceiverOptions& options, std::string_view value,
                               const std::string& label) {
  constexpr std::array<std::pair<std::string_view, sky::Polarisation>, 5> kNames{{
      {"horizontal", sky::Polarisation::horizontal},
      {"vertical", sky::Polarisation::vertical},
      {"circular", sky::Polarisation::circular},
      {"right-hand", sky::Polarisation::right_hand},
      {"left-hand", sky::Polarisation::left_hand},
  }};
  // The comparison is exact, so unlike a modcod a polarisation in capitals is refused.
  for (const auto& [name, polarisation] : kNames) {
    if (value == name) {
      options.polarisation = polarisation;
      return {};
    }
  }
  return label + "not one of horizontal, vertical, circular, right-hand, left-hand";
}

// The LO frequencies an LNB may have, GHz.
constexpr double kLeastLo = 1;
constexpr double kMostLo = 30;

std::string apply_lnb(ReceiverOptions& options, std::string_view value, const std::string& label) {
  // The universal kind is stored with an LO of 0, so a reader of the struct must look at the kind
  // before using lo_ghz.
  if (value == "universal") {
    options.lnb = sky::Lnb{sky::LnbKind::universal, 0};
    return {};
  }
  sky::Lnb lnb{sky::LnbKind::single, 0};
  std::string_view lo = value;
  if (value == "c-band") {
    options.lnb = sky::Lnb{sky::LnbKind::c_band, sky::kCBandLo};
    return {};
  }
  // Seven is the length of "c-band=": "c-band=5.15" leaves "5.15" and the C-band kind, while a
  // bare "10.75" is read whole and stays a single-LO LNB.
  if (value.starts_with("c-band=")) {
    lnb.kind = sky::LnbKind::c_band;
    lo.remove_prefix(7);
  }
  const std::optional<double> read = read_decimal(lo);
  if (!read) {
    return label + "not universal, an LO in GHz (10.75) or c-band[=LO] (c-band=5.15)";
  }
  if (!(*read >= kLeastLo && *read <= kMostLo)) {
    return label + "an LO outside 1 to 30 GHz";
  }
  lnb.lo_ghz = *read;
  options.lnb = lnb;
  return {};
}

}  // namespace

double lnb_temperature_k(const ReceiverOptions& options) {
  // A given temperature goes first. Otherwise the figure must be set, as dereferencing an empty
  // optional is undefined; the default and the resets in apply_lnb_noise keep one of the two
  // present.
  return options.lnb_temperature_k ? *options.lnb_temperature_k
                                   : sky::noise_temperature_k(*options.lnb_noise_figure_db);
}

std::string apply_receiver_option(ReceiverOptions& options, const OptionRule& rule,
                                  std::string_view value, const std::string& label) {
  // Holds the number for options whose field is a plain double with a default: when it is left
  // empty, value_or keeps the value the field already has.
  std::optional<double> number;
  std::string error;
  switch (rule.name) {
    case OptionName::eirp:
      return read_checked(value, "dBW", eirp_check, label, options.eirp_dbw);
    case OptionName::efficiency:
      error = read_option_number(value, rule, "a share", "", number);
      options.efficiency = number.value_or(options.efficiency);
      return error;
    case OptionName::lnb_noise:
      return apply_lnb_noise(options, value, label);
    case OptionName::symbol_rate:
      return read_option_number(value, rule, "Mbaud", " Mbaud", options.symbol_rate_mbaud);
    case OptionName::modcod:
      return apply_modcod(options, value, label);
    case OptionName::required_cn:
      return read_option_number(value, rule, "dB", " dB", options.required_cn_db);
    case OptionName::implementation_margin:
      error = read_option_number(value, rule, "dB", " dB", number);
      options.implementation_margin_db = number.value_or(options.implementation_margin_db);
      return error;
    case OptionName::rain_rate:
      return read_checked(value, "mm/h", sky::rain_rate_error, label, options.rain_rate_mm_h);
    case OptionName::availability:
      error = read_checked(value, "percent", sky::availability_error, label, number);
      options.availability = number.value_or(options.availability);
      return error;
    case OptionName::polarisation:
      return apply_polarisation(options, value, label);
    case OptionName::lnb:
      return apply_lnb(options, value, label);
    // Any other option changes nothing and returns no error, so the caller has to send only the
    // receiver's options here.
    default:
      break;
  }
  return {};
}

}  // namespace lookangle::dish
