/*
 * Turns a record's link budget, LNB and motor data into table rows, each holding one function for
 * JSON and one for CSV. A row's function is a json_ or csv_ template that calls the getter it was
 * instantiated with and writes the result; an empty optional or empty text is how a getter says it
 * has no value. The budget getters in the receiver namespace, required apart, go through
 * figures_of, or through held_of where a figure means nothing once the satellite is outside the
 * main lobe. No state is kept here, so a getter reads the record afresh for each format.
 */
#pragma once

// The receiver's rows of a look's field table (out/look_fields.cpp joins
// them to its own): the link budget's figures, the smallest dish, the LNB's
// tuning and the positioner's GotoX command, each with its JSON key, CSV
// column and text label. The text lines are out/receiver.cpp's.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"

namespace lookangle::dish {

// The budget's figures of a look above the horizon, or nullptr.
inline const BudgetFigures* figures_of(const Record& record) {
  // Two things can be missing: the budget itself, or its figures although there is a budget.
  // Callers test one pointer for both cases. It points at what the record holds, so it must not be
  // kept longer than the record.
  return record.budget && record.budget->figures ? &*record.budget->figures : nullptr;
}

// The texts of the receiver's fields; "" where there is none (JSON null,
// CSV empty).
std::string verdict_of(const Record& record);
// The getters that return a view must refer to text that outlives the call, such as a literal:
// json_text and csv_text_of read it after the getter has returned.
std::string_view reach_name(const Record& record);     // "none", "below", "within", "beyond"
std::string_view lnb_band_name(const Record& record);  // "low", "high", "single"
std::string goto_signed_text(const Record& record);    // "E0 31 6E 01 40"
std::string goto_nibble_text(const Record& record);    // "E0 31 6E E1 40"
std::string_view left_out_text(const Record& record);  // sky::kLeftOut

// A field of the receiver's given by its value's getter: a figure (none:
// JSON null, CSV empty), a text, a flag.
using FigureOf = std::optional<double> (*)(const Record&);

// The getter is a template argument and not a function argument, so json_figure<Get> is a plain
// function of a writer and a record, and its address can stand in a constexpr row.
template <FigureOf Get>
void json_figure(PieceWriter& w, const Record& r) {
  w.optional(Get(r));
}
template <FigureOf Get>
void csv_figure(std::string& out, const Record& r) {
  append_optional(out, Get(r), "");
}

// Text comes before Get because the getter's type is spelled with it: verdict_of returns a
// std::string, reach_name a std::string_view. A row must name both, and they must agree.
template <typename Text, Text (*Get)(const Record&)>
void json_text(PieceWriter& w, const Record& r) {
  // Held in a local so that the getter runs once and, when Text is std::string, the view tested
  // below still has a buffer to point to.
  const Text text = Get(r);
  // Empty means none, so a text row can't write "" in JSON: a reach_name of "" gives null, while
  // "within" goes on to json_string.
  if (std::string_view(text).empty()) {
    w.text("null");
  } else {
    w.text(json_string(text));
  }
}
template <typename Text, Text (*Get)(const Record&)>
void csv_text_of(std::string& out, const Record& r) {
  out += csv_field(Get(r));
}

using FlagOf = std::optional<bool> (*)(const Record&);
// A flag has three states, true, false and none, and none must stay apart from false in both
// formats.
template <FlagOf Get>
void json_flag(PieceWriter& w, const Record& r) {
  // append_bool works on a string and not on the writer, so the word is built here and handed over
  // whole.
  std::string text;
  append_bool(text, Get(r), "null");
  w.text(text);
}
template <FlagOf Get>
void csv_flag(std::string& out, const Record& r) {
  append_bool(out, Get(r), "");
}

// The getters, each none where the record has not the figure.
namespace receiver {

// The budget's figures that hold only while the dish holds the satellite in
// its main lobe: the pointing loss and all that follows from it.
inline const BudgetFigures* held_of(const Record& r) {
  // The figures can exist while this returns nullptr. With outside_main_lobe set, gain_dbi and
  // g_over_t_db_k are still written, but pointing_loss_db, cn_db and margin_db are null.
  const BudgetFigures* f = figures_of(r);
  return f != nullptr && !f->outside_main_lobe ? f : nullptr;
}
// Takes a pointer to a data member of the clear-sky figures, so one function serves them all. As
// the member is an ordinary argument here, a row needs a small wrapper such as gain to have a
// function of the record alone.
template <typename Member>
std::optional<double> clear_sky(const Record& r, Member member) {
  const BudgetFigures* f = figures_of(r);
  // The optional is spelled out because the two arms of ?: need a common type, and a double and
  // std::nullopt have none.
  return f != nullptr ? std::optional<double>(f->clear.*member) : std::nullopt;
}
// Choose this over clear_sky for a figure that depends on the pointing loss. With plain clear_sky
// such a figure would be shown even when the satellite is outside the main lobe.
template <typename Member>
std::optional<double> held_clear_sky(const Record& r, Member member) {
  const BudgetFigures* f = held_of(r);
  return f != nullptr ? std::optional<double>(f->clear.*member) : std::nullopt;
}
// The rain figures sit one level deeper, under the availability. Fade and sky noise are read
// through here, since they do not depend on where the dish points; the C/N and the margin go
// through held_in_rain.
template <typename Member>
std::optional<double> in_rain(const Record& r, Member member) {
  const BudgetFigures* f = figures_of(r);
  return f != nullptr ? std::optional<double>(f->availability.rain.*member) : std::nullopt;
}
template <typename Member>
std::optional<double> held_in_rain(const Record& r, Member member) {
  const BudgetFigures* f = held_of(r);
  return f != nullptr ? std::optional<double>(f->availability.rain.*member) : std::nullopt;
}
inline std::optional<double> dish_m(const Record& r) {
  const BudgetFigures* f = figures_of(r);
  return f != nullptr ? std::optional<double>(f->dish_m) : std::nullopt;
}
inline std::optional<double> tilt(const Record& r) {
  const BudgetFigures* f = figures_of(r);
  return f != nullptr ? std::optional<double>(f->tilt_deg) : std::nullopt;
}
inline std::optional<double> rain_height(const Record& r) {
  const BudgetFigures* f = figures_of(r);
  return f != nullptr ? std::optional<double>(f->rain_height_km) : std::nullopt;
}
inline std::optional<double> free_space(const Record& r) {
  return clear_sky(r, &sky::ClearSky::free_space_loss_db);
}
inline std::optional<double> gain(const Record& r) {
  return clear_sky(r, &sky::ClearSky::gain_dbi);
}
inline std::optional<double> pointing(const Record& r) {
  return held_clear_sky(r, &sky::ClearSky::pointing_loss_db);
}
inline std::optional<double> system_temperature(const Record& r) {
  return clear_sky(r, &sky::ClearSky::system_temperature_k);
}
inline std::optional<double> g_over_t(const Record& r) {
  return clear_sky(r, &sky::ClearSky::g_over_t_db_k);
}
inline std::optional<double> cn0(const Record& r) {
  return held_clear_sky(r, &sky::ClearSky::cn0_dbhz);
}
inline std::optional<double> cn(const Record& r) {
  return held_clear_sky(r, &sky::ClearSky::cn_db);
}
inline std::optional<double> required(const Record& r) {
  // Tests the budget alone and not its figures, because the C/N needed follows from the settings.
  // A record whose budget has no figures thus still gives required_cn_db while cn_db is null. The
  // settings are read here, so a budget must come with them set.
  return r.budget ? std::optional<double>(required_cn_db(*r.budget->settings)) : std::nullopt;
}
inline std::optional<double> rain_fade(const Record& r) {
  return in_rain(r, &sky::InRain::attenuation_db);
}
inline std::optional<double> sky_noise(const Record& r) {
  return in_rain(r, &sky::InRain::sky_noise_rise_k);
}
inline std::optional<double> cn_rain(const Record& r) {
  return held_in_rain(r, &sky::InRain::cn_db);
}
inline std::optional<double> margin(const Record& r) {
  return held_in_rain(r, &sky::InRain::margin_db);
}
inline std::optional<bool> met(const Record& r) {
  const BudgetFigures* f = figures_of(r);
  if (f == nullptr) {
    return std::nullopt;
  }
  // Outside the main lobe the answer is false and not none, unlike the margin: even if
  // availability.met is true, the row then says false, beside a null margin_db.
  return !f->outside_main_lobe && f->availability.met;
}
inline std::optional<double> achieved(const Record& r) {
  const BudgetFigures* f = held_of(r);
  return f != nullptr ? std::optional<double>(f->availability.achieved_percent) : std::nullopt;
}
inline std::optional<double> hours_lost(const Record& r) {
  const BudgetFigures* f = held_of(r);
  return f != nullptr ? std::optional<double>(f->availability.achieved_hours_lost) : std::nullopt;
}
// Here the member is a template argument, so dish_choice<&sky::DishChoice::smallest_cm> is itself
// a FigureOf and goes into a row with no wrapper.
template <std::optional<int> sky::DishChoice::*Member>
std::optional<double> dish_choice(const Record& r) {
  const BudgetFigures* f = figures_of(r);
  // The order matters, as each test guards the next dereference: the figures, then the dish
  // choice, then the size itself. A choice may lack one size and have the others, so one of the
  // three columns can be empty alone.
  if (f == nullptr || !f->smallest || !((*f->smallest).*Member)) {
    return std::nullopt;
  }
  // The whole centimetres widen to a double exactly, so 80 becomes 80.0; the rows ask for 0
  // decimals.
  return *((*f->smallest).*Member);
}
inline std::optional<double> lnb_lo(const Record& r) {
  return r.lnb != nullptr ? std::optional<double>(r.lnb->tuning.lo_ghz) : std::nullopt;
}
inline std::optional<double> if_mhz(const Record& r) {
  return r.lnb != nullptr ? std::optional<double>(r.lnb->tuning.if_mhz) : std::nullopt;
}
inline std::optional<bool> tone(const Record& r) {
  // False means an LNB with the tone off; none means the record has no LNB.
  return r.lnb != nullptr ? std::optional<bool>(r.lnb->tuning.tone) : std::nullopt;
}
inline std::optional<double> supply(const Record& r) {
  // The supply also needs a polarisation, so it can be null while the LNB's other figures are
  // present.
  if (r.lnb == nullptr || !r.lnb->polarisation) {
    return std::nullopt;
  }
  // A known polarisation does not settle it: supply_volts may have no voltage to give, and that
  // too ends as none.
  const std::optional<int> volts = sky::supply_volts(*r.lnb->polarisation);
  return volts ? std::optional<double>(*volts) : std::nullopt;
}

}  // namespace receiver

// Each row names only the members it has; GCC 12 warns of the others, left
// to their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// A figure's row: its key and column, label, unit, decimals, condition and place.
template <FigureOf Get>
constexpr Field<Record> figure_row(std::string_view name, std::string_view label,
                                   std::string_view unit, int decimals, When when, int place) {
  // One name serves as JSON key and CSV column; a row where they differ must be written out in
  // full. Designated initialisers have to follow the order in which Field declares its members, so
  // keep this order when adding one.
  return {.json = name,
          .csv = name,
          .label = label,
          .unit = unit,
          .decimals = decimals,
          .when = when,
          .json_value = json_figure<Get>,
          .csv_value = csv_figure<Get>,
          .csv_place = place};
}

// The csv_place values run from 26 to 56 without a gap or a repeat, in the order of the rows. A
// row put in the middle therefore means renumbering those after it, and moves their columns for
// whoever reads the CSV by position. std::to_array counts the rows, so no size needs changing.
// Rows with an empty label, or none, still have their key and column.
inline constexpr auto kReceiverFields = std::to_array<Field<Record>>({
    figure_row<receiver::dish_m>("budget_dish_m", "Link budget", " m", 2, When::budget, 26),
    figure_row<receiver::tilt>("polarisation_tilt", "Polarisation", "\u00B0", 2, When::budget, 27),
    figure_row<receiver::rain_height>("rain_height_km", "", " km", 2, When::budget, 28),
    figure_row<receiver::free_space>("free_space_loss_db", "Free-space loss", " dB", 2,
                                     When::budget, 29),
    figure_row<receiver::gain>("gain_dbi", "Gain", " dBi", 2, When::budget, 30),
    figure_row<receiver::pointing>("pointing_loss_db", "Pointing loss", " dB", 2, When::budget, 31),
    figure_row<receiver::system_temperature>("system_temperature_k", "", " K", 1, When::budget, 32),
    figure_row<receiver::g_over_t>("g_over_t_db_k", "G/T", " dB/K", 2, When::budget, 33),
    figure_row<receiver::cn0>("cn0_dbhz", "C/N0", " dBHz", 2, When::budget, 34),
    figure_row<receiver::cn>("cn_db", "C/N clear sky", " dB", 2, When::budget, 35),
    figure_row<receiver::required>("required_cn_db", "", " dB", 2, When::budget, 36),
    figure_row<receiver::rain_fade>("rain_attenuation_db", "Rain fade", " dB", 2, When::budget, 37),
    figure_row<receiver::sky_noise>("sky_noise_rise_k", "Sky noise rise", " K", 1, When::budget,
                                    38),
    figure_row<receiver::cn_rain>("cn_rain_db", "C/N in rain", " dB", 2, When::budget, 39),
    figure_row<receiver::margin>("margin_db", "Margin", " dB", 2, When::budget, 40),
    {.json = "availability_met",
     .csv = "availability_met",
     .when = When::budget,
     .json_value = json_flag<receiver::met>,
     .csv_value = csv_flag<receiver::met>,
     .csv_place = 41},
    {.json = "reach",
     .csv = "reach",
     .when = When::budget,
     .json_value = json_text<std::string_view, reach_name>,
     .csv_value = csv_text_of<std::string_view, reach_name>,
     .csv_place = 42},
    figure_row<receiver::achieved>("achieved_percent", "", " %", -1, When::budget, 43),
    figure_row<receiver::hours_lost>("hours_lost", "", " h", -1, When::budget, 44),
    {.json = "verdict",
     .csv = "verdict",
     .label = "Verdict",
     .when = When::budget,
     .json_value = json_text<std::string, verdict_of>,
     .csv_value = csv_text_of<std::string, verdict_of>,
     .csv_place = 45},
    figure_row<receiver::dish_choice<&sky::DishChoice::smallest_cm>>(
        "smallest_dish_cm", "Smallest dish", " cm", 0, When::smallest_dish, 46),
    figure_row<receiver::dish_choice<&sky::DishChoice::standard_below_cm>>(
        "standard_below_cm", "", " cm", 0, When::smallest_dish, 47),
    figure_row<receiver::dish_choice<&sky::DishChoice::standard_above_cm>>(
        "standard_above_cm", "", " cm", 0, When::smallest_dish, 48),
    {.json = "left_out",
     .csv = "left_out",
     .label = "Left out",
     .when = When::budget,
     .json_value = json_text<std::string_view, left_out_text>,
     .csv_value = csv_text_of<std::string_view, left_out_text>,
     .csv_place = 49},
    figure_row<receiver::lnb_lo>("lnb_lo_ghz", "", " GHz", 2, When::lnb, 50),
    figure_row<receiver::if_mhz>("if_mhz", "LNB", " MHz", 0, When::lnb, 51),
    {.json = "lnb_band",
     .csv = "lnb_band",
     .when = When::lnb,
     .json_value = json_text<std::string_view, lnb_band_name>,
     .csv_value = csv_text_of<std::string_view, lnb_band_name>,
     .csv_place = 52},
    {.json = "lnb_tone",
     .csv = "lnb_tone",
     .when = When::lnb,
     .json_value = json_flag<receiver::tone>,
     .csv_value = csv_flag<receiver::tone>,
     .csv_place = 53},
    figure_row<receiver::supply>("lnb_supply_v", "LNB supply", " V", 0, When::lnb, 54),
    {.json = "goto_x_signed",
     .csv = "goto_x_signed",
     .label = "DiSEqC GotoX",
     .when = When::motor,
     .json_value = json_text<std::string, goto_signed_text>,
     .csv_value = csv_text_of<std::string, goto_signed_text>,
     .csv_place = 55},
    {.json = "goto_x_nibble",
     .csv = "goto_x_nibble",
     .when = When::motor,
     .json_value = json_text<std::string, goto_nibble_text>,
     .csv_value = csv_text_of<std::string, goto_nibble_text>,
     .csv_place = 56},
});

#pragma GCC diagnostic pop

// The receiver's lines of the text report: the GotoX command after the
// motor angle, and the LNB and the budget at the end.
void text_goto_x(std::string& out, const Record& record);
void text_receiver(std::string& out, const Record& record);

}  // namespace lookangle::dish
