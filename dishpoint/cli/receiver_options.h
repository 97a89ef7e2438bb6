#pragma once

// The options of the receiver's side, read one by one: the link budget's
// (--eirp and those it takes), the polarisation and the LNB. The rules
// between them are cli/plan.cpp's.
#include <optional>
#include <string>
#include <string_view>

#include "sky/link_budget.h"
#include "sky/receiver.h"

namespace lookangle::dish {

struct OptionRule;

struct ReceiverOptions {
  std::optional<double> eirp_dbw;
  double efficiency = sky::kDefaultEfficiency;
  // --lnb-noise: a noise figure (dB), or a temperature (K) with no figure.
  // The temperature of a figure is worked out only for a link budget.
  std::optional<double> lnb_temperature_k;
  std::optional<double> lnb_noise_figure_db = kDefaultNoiseFigure;
  std::optional<double> symbol_rate_mbaud;
  std::optional<std::string> modcod;  // as kDvbS2Modcods names it
  double modcod_db = 0;               // its threshold
  std::optional<double> required_cn_db;
  double implementation_margin_db = kDefaultImplementationMargin;
  std::optional<double> rain_rate_mm_h;
  double availability = kDefaultAvailability;
  std::optional<sky::Polarisation> polarisation;
  std::optional<sky::Lnb> lnb;

  // A modern Ku-band LNB's noise figure, dB, as measured rather than marked.
  static constexpr double kDefaultNoiseFigure = 0.7;
  // What a receiver needs beyond the DVB-S2 threshold, dB.
  static constexpr double kDefaultImplementationMargin = 0.5;
  static constexpr double kDefaultAvailability = 99.9;  // percent of an average year
};

// The LNB's noise temperature, K: as given, or that of its noise figure.
double lnb_temperature_k(const ReceiverOptions& options);

// The value of one of the receiver's options, checked, into `options`;
// the error (after `label`), or "" when it is good.
std::string apply_receiver_option(ReceiverOptions& options, const OptionRule& rule,
                                  std::string_view value, const std::string& label);

// A decimal number in the option's range (options.cpp's reading), into
// `target`; the error, if any. `unit` follows the limits in the message.
std::string read_option_number(std::string_view value, const OptionRule& rule,
                               std::string_view what, std::string_view unit,
                               std::optional<double>& target);

}  // namespace lookangle::dish
