// The receiver's side of a look as text, and the texts of its fields: the
// GotoX command, the LNB's tuning and the link budget.
#include "sky/receiver.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/receiver_fields.h"
#include "sky/link_budget.h"

namespace lookangle::dish {

std::string verdict_of(const Record& record) {
  // The budget and its settings are followed only once figures_of has given a result, so it has to
  // give null for a record without a budget. No figures make an empty text.
  const BudgetFigures* figures = figures_of(record);
  return figures != nullptr ? verdict_text(*figures, record.budget->settings->availability)
                            : std::string();
}

std::string_view reach_name(const Record& record) {
  const BudgetFigures* figures = receiver::held_of(record);
  if (figures == nullptr) {
    return {};
  }
  // There is no default, so a compiler can warn when a new Reach is added without a name. The
  // return after the switch covers a value outside the enumerators and gives the same empty text
  // as a record without figures.
  switch (figures->availability.reach) {
    case sky::Reach::none:
      return "none";
    case sky::Reach::below:
      return "below";
    case sky::Reach::within:
      return "within";
    case sky::Reach::beyond:
      return "beyond";
  }
  return {};
}

// Empty only when the record has no LNB. An LNB with one oscillator leaves the switch and takes
// the last return, so every LNB gets some name.
std::string_view lnb_band_name(const Record& record) {
  if (record.lnb == nullptr) {
    return {};
  }
  switch (record.lnb->tuning.band) {
    case sky::LnbBand::low:
      return "low";
    case sky::LnbBand::high:
      return "high";
    case sky::LnbBand::single:
      break;
  }
  return "single";
}

// None for a satellite below the horizon, which no motor angle reaches.
std::string goto_signed_text(const Record& record) {
  // The motor is tested before its look is read. This text and the nibble one come from the same
  // goto_x of the same angle, so the two fields always describe one command.
  return record.motor && !record.motor->below_horizon
             ? sky::diseqc_text(sky::goto_x(record.motor->look.angle).signed_form)
             : std::string();
}

std::string goto_nibble_text(const Record& record) {
  return record.motor && !record.motor->below_horizon
             ? sky::diseqc_text(sky::goto_x(record.motor->look.angle).nibble_form)
             : std::string();
}

std::string_view left_out_text(const Record& record) {
  // The same fixed text for every record with a budget, which says what the figures leave out;
  // empty without a budget.
  return record.budget ? sky::kLeftOut : std::string_view();
}

namespace {

// A value as given or as a model's round figure: its shortest form ("52", "11.954").
std::string given(double value) { return shortest_fixed_text(value); }

std::string_view polarisation_name(sky::Polarisation polarisation) {
  switch (polarisation) {
    case sky::Polarisation::horizontal:
      return "horizontal";
    case sky::Polarisation::vertical:
      return "vertical";
    case sky::Polarisation::circular:
      return "circular";
    case sky::Polarisation::right_hand:
      return "right-hand circular";
    case sky::Polarisation::left_hand:
      break;
  }
  return "left-hand circular";
}

// "LNB:              IF 1204 MHz (universal LNB, low band: LO 9.75 GHz, 22 kHz tone off)".
void text_lnb(std::string& out, const Record& record) {
  const LnbSettings& lnb = *record.lnb;
  const sky::LnbTuning& tuning = lnb.tuning;
  {
    // The inner block matters: PieceWriter holds the label in its own buffer and hands it to out
    // when it is destroyed at the closing brace. Without the block, the text appended to out below
    // would come before its label. The other such blocks in these functions are there for the same
    // reason.
    PieceWriter line(out);
    put_label(line, "if_mhz");
  }
  out += "IF " + given(tuning.if_mhz) + " MHz (";
  // The parenthesis opened above is closed, and the line ended, inside each case. A new kind of
  // LNB must do both as well.
  switch (lnb.lnb.kind) {
    case sky::LnbKind::universal:
      out += std::string("universal LNB, ") + (tuning.band == sky::LnbBand::high ? "high" : "low") +
             " band: LO " + given(tuning.lo_ghz) + " GHz, 22 kHz tone " +
             (tuning.tone ? "on" : "off") + ")\n";
      break;
    case sky::LnbKind::single:
      out += "single-LO LNB: LO " + given(tuning.lo_ghz) + " GHz, no 22 kHz tone)\n";
      break;
    case sky::LnbKind::c_band:
      out += "C-band LNB: LO " + given(tuning.lo_ghz) + " GHz, inverted, no 22 kHz tone)\n";
      break;
  }
  {
    PieceWriter line(out);
    put_label(line, "lnb_supply_v");
  }
  // Without a polarisation the supply voltage cannot be chosen, so the line lists both choices and
  // names the option that settles it.
  if (!lnb.polarisation) {
    out += "13 V vertical, 18 V horizontal: give --polarisation for the one\n";
    return;
  }
  const std::optional<int> volts = sky::supply_volts(*lnb.polarisation);
  // A polarisation can be given and still fix no voltage; the line then asks for the hand of the
  // circular one.
  if (!volts) {
    out += "13 V right-hand, 18 V left-hand: give --polarisation=right-hand or left-hand\n";
    return;
  }
  out +=
      std::to_string(*volts) + " V (" + std::string(polarisation_name(*lnb.polarisation)) + ")\n";
}

// A figure's line from the table, then `after` before its end.
void figure_line(std::string& out, std::string_view key, double value, std::string_view after) {
  {
    // The block must end before pop_back below, so that the finished line, with its newline, is in
    // out and not still in the writer's buffer.
    PieceWriter line(out);
    put_line(line, key, value);
  }
  out.pop_back();  // its "\n"
  out += after;
  out += '\n';
}

// "52 dBW EIRP at 11.954 GHz, 27.5 Mbaud, into a 0.60 m dish (efficiency 0.65)".
std::string budget_inputs(const BudgetSettings& settings, const BudgetFigures& figures) {
  // The dish is taken from the figures, not the settings, so the line names the size the budget
  // was worked out for. The symbol rate is held in baud: 27500000 / 1e6 prints as 27.5.
  return given(settings.eirp_dbw) + " dBW EIRP at " + given(settings.frequency_ghz) + " GHz, " +
         given(settings.symbol_rate_baud / 1e6) + " Mbaud, into a " + fixed(figures.dish_m, 2) +
         " m dish (efficiency " + given(settings.efficiency) + ")";
}

// "8psk-2/3 needs 6.6 dB, and 0.5 dB of implementation margin: 7.10 dB".
std::string needs_text(const BudgetSettings& settings) {
  // No modcod means the needed ratio was given as one number, so there is no sum to show. Both
  // forms begin with "; ", since they continue a line already begun.
  if (settings.modcod.empty()) {
    return "; needs " + fixed(required_cn_db(settings), 2) + " dB (given)";
  }
  return "; needs " + fixed(required_cn_db(settings), 2) + " dB (" + settings.modcod + " " +
         given(settings.threshold_db) + " dB and " + given(settings.implementation_margin_db) +
         " dB of implementation margin)";
}

// "Smallest dish:    56 cm for 99.95 %; standard sizes: 45 cm short, 60 cm meets it (the
// budget's)".
void text_smallest(std::string& out, const BudgetSettings& settings, const BudgetFigures& figures) {
  const sky::DishChoice& choice = *figures.smallest;
  {
    PieceWriter line(out);
    put_label(line, "smallest_dish_cm");
  }
  const std::string asked = given(settings.availability) + " %";
  // Integer division turns the centimetres into whole metres, so a limit that is not a multiple of
  // 100 would be printed rounded down.
  if (!choice.smallest_cm) {
    out += "none up to " + std::to_string(sky::kLargestDishCm / 100) + " m meets " + asked +
           " (the budget is the largest standard size's)\n";
    return;
  }
  out += std::to_string(*choice.smallest_cm) + " cm for " + asked + "; standard sizes: ";
  // The standard sizes on either side of the answer are optional each on its own: no smaller one
  // when the answer lies under them all, no larger one when it lies above them.
  out += choice.standard_below_cm ? std::to_string(*choice.standard_below_cm) + " cm short, "
                                  : std::string("none smaller, ");
  out += choice.standard_above_cm
             ? std::to_string(*choice.standard_above_cm) + " cm meets it (the budget's)\n"
             : std::string("none up to 180 cm meets it (the budget is the smallest's)\n");
}

void text_budget(std::string& out, const Record& record) {
  const BudgetSettings& settings = *record.budget->settings;
  const BudgetFigures* figures = figures_of(record);
  {
    PieceWriter line(out);
    put_label(line, "budget_dish_m");
  }
  // The label is already out, so the line is ended with the reason and the rest of the budget is
  // skipped.
  if (figures == nullptr) {
    out += "none: the satellite is below the horizon\n";
    return;
  }
  out += budget_inputs(settings, *figures) + "\n";
  if (figures->smallest) {
    text_smallest(out, settings, *figures);
  }
  const sky::ClearSky& clear = figures->clear;
  const sky::InRain& rain = figures->availability.rain;
  figure_line(out, "free_space_loss_db", clear.free_space_loss_db,
              " over " + fixed(record.look.range_km, 1) + " km");
  figure_line(out, "gain_dbi", clear.gain_dbi, "");
  // Whether the satellite stays in the dish's main lobe. When it does not, the lines for clear
  // sky, rain and margin that rest on the dish's gain towards it are replaced by a reason or left
  // out.
  const bool held = !figures->outside_main_lobe;
  // Three cases: an error inside the main lobe prints the loss, one outside prints why there is
  // none, and without a pointing error the line is missing altogether.
  if (figures->pointing_error_deg && held) {
    figure_line(out, "pointing_loss_db", clear.pointing_loss_db,
                " at most: the dish fixed on the track's mean direction, the satellite up to " +
                    fixed(*figures->pointing_error_deg, 2) + std::string(kDegree) + " off it");
  } else if (figures->pointing_error_deg) {
    // "none: the dish fixed on the track's mean direction, the satellite up to
    // 5.36° off it, outside its main lobe, which ends 2.74° from the axis"
    const double edge =
        sky::kMainLobeEdge * sky::half_power_beamwidth_deg(figures->dish_m, settings.frequency_ghz);
    {
      PieceWriter line(out);
      put_label(line, "pointing_loss_db");
    }
    out += "none: the dish fixed on the track's mean direction, the satellite up to ";
    out += fixed(*figures->pointing_error_deg, 2);
    out += kDegree;
    out += " off it, outside its main lobe, which ends ";
    out += fixed(edge, 2);
    out += kDegree;
    out += " from the axis\n";
  }
  // A temperature derived from a noise figure is rounded to one decimal and shown with its source;
  // one given directly is printed as it was given.
  const std::string lnb = settings.lnb_noise_figure_db
                              ? fixed(settings.lnb_temperature_k, 1) + " K, its noise figure " +
                                    given(*settings.lnb_noise_figure_db) + " dB"
                              : given(settings.lnb_temperature_k) + " K";
  figure_line(out, "g_over_t_db_k", clear.g_over_t_db_k,
              " (system " + fixed(clear.system_temperature_k, 1) + " K: clear sky " +
                  given(sky::kClearSkyTemperature) + " K, LNB " + lnb + ")");
  if (held) {
    figure_line(out, "cn0_dbhz", clear.cn0_dbhz, " in clear sky");
    figure_line(out, "cn_db", clear.cn_db, needs_text(settings));
  } else {
    {
      PieceWriter line(out);
      put_label(line, "cn_db");
    }
    out += "none, the satellite lost";
    out += needs_text(settings);
    out += '\n';
  }
  {
    PieceWriter line(out);
    put_label(line, "polarisation_tilt");
  }
  out += polarisation_name(settings.polarisation);
  // Only a linear polarisation is tilted by the skew, so only there is the tilt explained by it.
  // For the circular ones it is printed as the rain model's own value.
  if (settings.polarisation == sky::Polarisation::horizontal ||
      settings.polarisation == sky::Polarisation::vertical) {
    out += ", tilted " + fixed(figures->tilt_deg, 2) + std::string(kDegree) +
           " from the site's horizontal by the skew (the rain model's \u03C4)\n";
  } else {
    out += " (the rain model's \u03C4 " + given(figures->tilt_deg) + std::string(kDegree) + ")\n";
  }
  // The share of the year in which the rain is worse: an availability of 99.95 leaves 0.05. The
  // subtraction is not exact in binary, so it is printed through share_text and not given().
  const double p = 100 - settings.availability;
  figure_line(out, "rain_attenuation_db", rain.attenuation_db,
              " exceeded " + share_text(p) + " % of an average year (R0.01 " +
                  given(settings.rain_rate_mm_h) + " mm/h, rain height " +
                  fixed(figures->rain_height_km, 2) + " km)");
  figure_line(out, "sky_noise_rise_k", rain.sky_noise_rise_k, " in that rain");
  // The rain's attenuation and noise are printed in either case; the ratio and the margin need a
  // satellite that the dish still holds.
  if (held) {
    figure_line(out, "cn_rain_db", rain.cn_db, "");
    figure_line(out, "margin_db", rain.margin_db,
                " at " + given(settings.availability) + " % of an average year");
  }
  {
    PieceWriter line(out);
    put_label(line, "verdict");
  }
  out += verdict_text(*figures, settings.availability) + "\n";
}

}  // namespace

void text_goto_x(std::string& out, const Record& record) {
  if (record.motor->below_horizon) {
    return;  // the motor's line says so
  }
  // Worked out once, so the signed form, the nibble form and the degrees on this line agree.
  const sky::GotoX command = sky::goto_x(record.motor->look.angle);
  {
    PieceWriter line(out);
    put_label(line, "goto_x_signed");
  }
  // The sign is taken off here and told in words instead: 37 sixteenths print as 2.3125° east, -37
  // as 2.3125° west, and 0 with no direction. The figure is the rounded command's angle, not the
  // motor angle itself.
  const double degrees = std::abs(command.sixteenths) / 16.0;  // exact
  out += sky::diseqc_text(command.signed_form) + " (signed), " +
         sky::diseqc_text(command.nibble_form) + " (E/D): " + given(degrees) +
         std::string(kDegree) +
         (command.sixteenths == 0  ? ""
          : command.sixteenths > 0 ? " east"
                                   : " west") +
         ", to the sixteenth\n";
}

void text_receiver(std::string& out, const Record& record) {
  if (record.lnb != nullptr) {
    text_lnb(out, record);
  }
  if (record.budget) {
    text_budget(out, record);
    // Made only after text_budget has appended its lines. It flushes at the end of this block, so
    // nothing may be appended to out directly after it here.
    PieceWriter line(out);
    put_label(line, "left_out");
    line.text(sky::kLeftOut);
    line.text('\n');
  }
}

}  // namespace lookangle::dish
