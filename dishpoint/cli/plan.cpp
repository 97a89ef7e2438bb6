/*
 * Turns parsed option values into the plan of a run, or into the one-line usage error that stops
 * it. The checking steps return a string that is empty on success, and the first error ends the
 * work, so their order decides which of several mistakes the user reads. The command is settled
 * first, and help, version, completions and update stop soon after it. Looks, lists and batches go
 * on through the rules between options, the look settings, the inputs and last the layout, which
 * reads the budget and LNB stored by the settings step. Fields are written along the way, so after
 * an error the plan may be partly filled.
 */
#include "dishpoint/cli/plan.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/run/files.h"
#include "sky/time.h"
#include "sky/track.h"
#include "sky/wmm.h"

namespace lookangle::dish {

namespace {

// --update, alone on the command line but for its own options.
std::string update_rule(const Options& options) {
  if (!options.operands.empty()) {
    return "extra operand " + quoted(options.operands.front()) +
           " (--update only downloads the elements)";
  }
  if (options.list || options.batch) {
    return std::string(options.list ? "--list" : "--batch") +
           " cannot be used with --update: update first, then look";
  }
  return {};
}

// The command the options ask for, or the usage error of options that go
// with another command only.
std::string command_from(const Options& options, Command& command) {
  // The order of these tests is the precedence between commands. --help wins over --version, and
  // both win over --completions and --update, so "--help --update x" prints the help and the extra
  // operand is not reported.
  if (options.help || options.version) {
    command = options.help ? Command::help : Command::version;
    return {};
  }
  if (options.completions) {
    command = Command::completions;
    return {};
  }
  if (options.update) {
    // The command is stored before its rule is checked, so it is set even when the rule returns an
    // error.
    command = Command::update;
    return update_rule(options);
  }
  // --list outranks --batch when both are given. The batch is not lost: inputs_from records the
  // pair as batch_too, and the layout still takes its default format from --batch.
  command = options.list ? Command::list : options.batch ? Command::batch : Command::look;
  return {};
}

// --columns, --separator and --jobs without --batch, whose lines they read.
std::string idle_batch_option(const Options& options) {
  // --jobs has a plain default of 1, so its value cannot tell "--jobs=1" from no option at all.
  // was_given can, and the same holds for --step and --implementation-margin.
  if (!options.batch && was_given(options, OptionName::jobs)) {
    return "--jobs computes the lines of a batch at once: give --batch";
  }
  // Columns are empty and the separator is unset unless given, so their values suffice here. With
  // both given, the message names --columns.
  if (options.batch || (options.columns.empty() && !options.separator)) {
    return {};
  }
  return std::string(options.columns.empty() ? "--separator" : "--columns") +
         " reads the lines of a batch: give --batch";
}

// An option whose figures --list's text table has no column for.
std::string list_table_rule(const Options& options) {
  // No --format counts as text here. With --format=json or --format=csv the options below are
  // allowed beside --list.
  if (!options.list || (options.format && *options.format != Format::text)) {
    return {};
  }
  // The order of this list picks the option that the message names when several were given.
  for (const OptionName name :
       {OptionName::sun_outage, OptionName::sun_bearing, OptionName::track, OptionName::obstacle}) {
    if (was_given(options, name)) {
      const auto rule = std::find_if(option_table().begin(), option_table().end(),
                                     [name](const OptionRule& r) { return r.name == name; });
      // The name printed comes from the option table, so the message follows a renamed option. The
      // iterator is dereferenced unchecked, which means each name in the list above must have a
      // row in the table.
      return "--" + std::string(rule->long_name) +
             " is not shown in --list's table: use --format=json or --format=csv with it";
    }
  }
  return {};
}

// The option that does nothing with the others given (--step without
// --track, ...), as the usage error that says so; empty when every option
// given counts.
std::string idle_option(const Options& options) {
  const auto given = [&options](OptionName name) { return was_given(options, name); };
  if (!options.update && (options.force || options.source || options.ca_file)) {
    return std::string(options.force    ? "--force"
                       : options.source ? "--source"
                                        : "--ca-file") +
           " goes with --update";
  }
  // step_s holds 600 by default, so only was_given shows that the user asked for a step.
  if (given(OptionName::step) && !options.track_s) {
    return "--step sets the time between the looks of --track: give --track, or leave --step out";
  }
  if (options.rotctld && options.svg) {
    return "--rotctld drives the rotator and draws no chart: leave --svg out";
  }
  // Only "-" clashes with --format, since the chart then takes the place of the report on standard
  // output. A chart written to a named file leaves the report, and its format, in use.
  if (options.svg && *options.svg == "-" && given(OptionName::format)) {
    return "--svg=- writes the chart in place of the report: --format has nothing to shape";
  }
  if (options.title && !options.svg) {
    return "--title names the sky chart: give --svg=FILE too";
  }
  if (std::string error = list_table_rule(options); !error.empty()) {
    return error;
  }
  return idle_batch_option(options);
}

// Standard input read at most once: by --batch, or by one "-" of
// --elements and --horizon. The usage error, if any.
std::string standard_input_once(const Options& options) {
  // One entry is kept for each request, not for each option, so "--elements=-" given twice counts
  // as two readers and is refused.
  std::vector<std::string> readers;
  if (options.batch) {
    readers.emplace_back("--batch");
  }
  for (const std::string& file : options.elements) {
    if (is_standard_input(file)) {
      readers.emplace_back("--elements=-");
    }
  }
  if (options.horizon && is_standard_input(*options.horizon)) {
    readers.emplace_back("--horizon=-");
  }
  // Fewer than two readers is fine, and past this point indices 0 and 1 exist. With three, such as
  // --batch, --elements=- and --horizon=-, the message names the first two.
  if (readers.size() < 2) {
    return {};
  }
  return "standard input can be read once: " + readers[0] + " and " + readers[1] +
         " both ask for it (give one of them a file)";
}

// The beamwidth the options give, or the usage error that they are.
std::string beam_from(const Options& options, std::optional<Beam>& beam) {
  const ReceiverOptions& receiver = options.receiver;
  if (options.beamwidth && receiver.eirp_dbw) {
    return "a link budget takes the dish's diameter, not its beamwidth: give --dish (or leave it "
           "out for the smallest dish), not --beamwidth";
  }
  // --beamwidth already fixes what --dish and --frequency would compute. The exception is
  // --frequency without --dish beside --lnb: there the frequency tunes the LNB and does not
  // compete with the beamwidth.
  if (options.beamwidth && (options.dish_m || options.frequency_ghz) &&
      !(options.frequency_ghz && !options.dish_m && receiver.lnb)) {
    return "give --beamwidth, or --dish with --frequency, not both";
  }
  // --frequency alone serves a budget (the smallest dish) and the LNB.
  const bool frequency_alone = options.frequency_ghz && (receiver.eirp_dbw || receiver.lnb);
  // True when exactly one of the two is given. --dish alone is refused even with --eirp or --lnb,
  // while --frequency alone passes with either of them.
  if (options.dish_m.has_value() != options.frequency_ghz.has_value() && !frequency_alone) {
    return options.dish_m ? "--dish needs --frequency for the beamwidth"
                          : "--frequency needs --dish for the beamwidth";
  }
  // A given beamwidth is stored without dish or frequency, even when --frequency was allowed for
  // the LNB. If neither branch runs, `beam` stays empty, as with --eirp and --frequency but no
  // --dish; settings_from then refuses --sun-outage.
  if (options.beamwidth) {
    beam = Beam{*options.beamwidth, std::nullopt, std::nullopt};
  } else if (options.dish_m && options.frequency_ghz) {
    beam = Beam{beamwidth_of(*options.dish_m, *options.frequency_ghz), options.dish_m,
                options.frequency_ghz};
  }
  return {};
}

// The offset reflector, the polar mount and the second feed's settings, or
// the usage error that they are (the satellites of --also come later).
std::string mounting_from(const Options& options, LookSettings& settings) {
  // The mount's value is optional and is read only after "=", so in "--motor true-polar" the word
  // becomes the first operand. Without this check it would be taken for the satellite.
  if (options.motor && !options.operands.empty() &&
      (options.operands.front() == "true-polar" || options.operands.front() == "modified-polar")) {
    return "--motor takes its mount after '=': --motor=" + options.operands.front();
  }
  if (options.focal_m && options.also.empty()) {
    return "--focal places the LNBs of --also: give --also too";
  }
  if (!options.also.empty() && options.list) {
    return "--also sets a second feed beside one satellite: not with --list";
  }
  settings.offset = options.offset;
  settings.motor = options.motor;
  settings.focal_m = options.focal_m;
  return {};
}

// The option table's rule of `name`.
const OptionRule& rule_of(OptionName name) {
  // The result of the search is dereferenced unchecked, so a new OptionName passed here needs its
  // row in the option table. The two calls of option_table() must also view the same array, or the
  // iterators would not form a range.
  return *std::find_if(option_table().begin(), option_table().end(),
                       [name](const OptionRule& rule) { return rule.name == name; });
}

std::string option_text(OptionName name) { return "--" + std::string(rule_of(name).long_name); }

// The frequency above which ITU-R P.618's rain method does not hold, GHz.
constexpr double kRainMethodHighGhz = 55;

// The link budget's settings, or the usage error that its options are: a
// budget's options without --eirp, or --eirp without what a budget needs.
std::string budget_from(const Options& options, std::optional<BudgetSettings>& budget) {
  const ReceiverOptions& receiver = options.receiver;
  // Without --eirp there is no budget, and `budget` stays empty. The options that serve only a
  // budget are then errors; --polarisation is not among them, because --lnb uses it too, and
  // lnb_from checks it.
  if (!receiver.eirp_dbw) {
    for (const OptionName name :
         {OptionName::efficiency, OptionName::lnb_noise, OptionName::symbol_rate,
          OptionName::modcod, OptionName::required_cn, OptionName::implementation_margin,
          OptionName::rain_rate, OptionName::availability}) {
      if (was_given(options, name)) {
        return option_text(name) + ": " + sky::eirp_error(std::nullopt);
      }
    }
    return {};
  }
  if (options.list) {
    return "a link budget is of one satellite's carrier: --eirp is not for --list";
  }
  if (!options.frequency_ghz) {
    return "a link budget needs the carrier's frequency: give --frequency=GHZ";
  }
  if (std::string error = sky::rain_frequency_error(*options.frequency_ghz); !error.empty()) {
    return "--frequency: " + error;
  }
  // The bound itself is accepted: 55 passes and 55.1 does not. The message spells the number out,
  // so it must change together with the constant.
  if (*options.frequency_ghz > kRainMethodHighGhz) {
    return "a link budget's rain (ITU-R P.618) holds up to 55 GHz: give a --frequency of at most "
           "55";
  }
  if (!receiver.symbol_rate_mbaud) {
    return "a link budget needs the carrier's symbol rate: give --symbol-rate=MBAUD";
  }
  // Equal means both or neither, and each is an error, since exactly one source of the threshold
  // is needed. Below this line, no modcod implies that required_cn_db is set, which the
  // dereference in the settings relies on.
  if (receiver.modcod.has_value() == receiver.required_cn_db.has_value()) {
    return receiver.modcod ? "give --modcod or --required-cn, not both"
                           : "a link budget needs what the receiver needs: give "
                             "--modcod=MODCOD (as 8psk-2/3) or --required-cn=DB";
  }
  // The margin has a default, so was_given separates a margin the user typed from one merely
  // present. Ignoring a typed one silently would give a result that the user did not ask for.
  if (receiver.required_cn_db && was_given(options, OptionName::implementation_margin)) {
    return "--implementation-margin is added to --modcod's threshold: put it into --required-cn";
  }
  if (!receiver.rain_rate_mm_h) {
    return "a link budget needs the site's rain: give --rain-rate=MM_H, R0.01, the rate exceeded "
           "0.01 % of an average year (ITU-R P.837's map, or the national table)";
  }
  if (!receiver.polarisation) {
    return "a link budget needs the carrier's polarisation, for the rain's: give "
           "--polarisation=horizontal, vertical or circular";
  }
  // Optionals dereferenced here were checked above. The symbol rate turns from megabaud to baud,
  // so 27.5 becomes 27,500,000. With --required-cn the modcod is empty and the margin 0, so the
  // given figure stands as the whole threshold. An absent --dish stays absent, and layout_from
  // then marks the smallest dish as a part of the output.
  budget = BudgetSettings{
      .eirp_dbw = *receiver.eirp_dbw,
      .frequency_ghz = *options.frequency_ghz,
      .dish_m = options.dish_m,
      .efficiency = receiver.efficiency,
      .lnb_temperature_k = lnb_temperature_k(receiver),
      .lnb_noise_figure_db = receiver.lnb_noise_figure_db,
      .symbol_rate_baud = *receiver.symbol_rate_mbaud * 1e6,
      .modcod = receiver.modcod.value_or(""),
      .threshold_db = receiver.modcod ? receiver.modcod_db : *receiver.required_cn_db,
      .implementation_margin_db = receiver.modcod ? receiver.implementation_margin_db : 0,
      .polarisation = *receiver.polarisation,
      .rain_rate_mm_h = *receiver.rain_rate_mm_h,
      .availability = receiver.availability};
  return {};
}

// The LNB's settings, or the usage error: --lnb needs the frequency, whose IF
// must fall within the receiver's.
std::string lnb_from(const Options& options, std::optional<LnbSettings>& lnb) {
  const ReceiverOptions& receiver = options.receiver;
  if (!receiver.lnb) {
    // --polarisation has two users, the LNB and the budget's rain. It is idle only when both are
    // absent, so --eirp without --lnb passes.
    if (receiver.polarisation && !receiver.eirp_dbw) {
      return "--polarisation sets the LNB's supply and the rain's tilt: give --lnb or --eirp";
    }
    return {};
  }
  if (options.list) {
    return "--lnb tunes one carrier of one satellite: not for --list";
  }
  if (!options.frequency_ghz) {
    return "--lnb needs the carrier's frequency for the IF: give --frequency=GHZ";
  }
  const sky::LnbTuning tuning = sky::lnb_tuning(*receiver.lnb, *options.frequency_ghz);
  if (!tuning.error.empty()) {
    return "--lnb: " + tuning.error;
  }
  // The tuning computed for the check is kept with the settings, so what was accepted is also what
  // is used later.
  lnb = LnbSettings{*receiver.lnb, *options.frequency_ghz, receiver.polarisation, tuning};
  return {};
}

// The receiver's settings, or the usage error.
std::string receiver_from(const Options& options, LookSettings& settings) {
  // Both steps run, since a budget and an LNB may be asked for together. When both are wrong, the
  // budget's error is the one shown.
  if (std::string error = budget_from(options, settings.budget); !error.empty()) {
    return error;
  }
  return lnb_from(options, settings.lnb);
}

// The rules of --track and --rotctld, into `settings`.
std::string track_from(const Options& options, LookSettings& settings) {
  if (options.track_s) {
    // The count is checked before anything is stored, and a track of exactly kMostTrackLooks looks
    // is accepted. Without --track the step is not copied and the settings keep their own.
    if (sky::track_length(*options.track_s, options.step_s) > kMostTrackLooks) {
      return "--track of " + std::to_string(sky::track_length(*options.track_s, options.step_s)) +
             " looks: at most " + std::to_string(kMostTrackLooks) + " (a longer --step)";
    }
    settings.track_s = options.track_s;
    settings.step_s = options.step_s;
  }
  if (options.rotctld) {
    if (!options.track_s) {
      return "--rotctld needs --track: the rotator follows the track's looks";
    }
    if (options.time) {
      return "--rotctld drives the rotator in real time, from now: it takes no --time";
    }
    if (options.batch || options.list) {
      return "--rotctld drives one rotator to one satellite: not with --batch or --list";
    }
  }
  return {};
}

// The settings of every look, or the usage error that the options are.
std::string settings_from(const Options& options, double now, LookSettings& settings) {
  settings.mask = options.mask;
  settings.declination = options.declination;
  // `now` comes from the caller and is used only when --time is absent. The text and the decimal
  // year below derive from settings.time, so it must be set before them for the three to agree.
  settings.time = options.time.value_or(sky::Instant{now});
  settings.time_text = sky::format_time(settings.time);
  settings.decimal_year = sky::decimal_year(settings.time);
  if (std::string error = beam_from(options, settings.beam); !error.empty()) {
    return error;
  }
  // Must follow beam_from, which fills the beam from either --beamwidth or the dish and frequency.
  if (options.sun_outage && !settings.beam) {
    return "--sun-outage needs a beamwidth: give --beamwidth, or --dish and --frequency";
  }
  settings.sun_outage = options.sun_outage;
  settings.sun_bearing = options.sun_bearing;
  settings.obstacles = options.obstacles;
  settings.imperial = options.imperial;
  if (std::string error = receiver_from(options, settings); !error.empty()) {
    return error;
  }
  return track_from(options, settings);
}

// The layout of the records, and the mounting's settings, or the usage error.
std::string layout_from(const Options& options, Plan& plan) {
  // --batch without --format means CSV, so the CSV rules below apply to it as well. "--batch
  // --sun-outage --track=3600" counts 1 + 0 + 1 = 2 and is refused, although no format was named.
  const Format format = options.format.value_or(options.batch ? Format::csv : Format::text);
  if (format == Format::csv &&
      (options.sun_outage ? 1 : 0) + (options.sun_bearing ? 1 : 0) + (options.track_s ? 1 : 0) >
          1) {
    return "--sun-outage, --sun-bearing and --track make different CSV rows: ask for one at a "
           "time, or use --format=json";
  }
  // Read from the settings, not from the options, so settings_from must have run before this
  // function.
  const bool receiver = plan.settings.budget || plan.settings.lnb;
  if (format == Format::csv && receiver &&
      (options.sun_outage || options.sun_bearing || options.track_s)) {
    return std::string(plan.settings.budget ? "--eirp" : "--lnb") +
           " adds a look's columns, and the CSV rows of --sun-outage, --sun-bearing and --track "
           "are not looks: use --format=json";
  }
  if (std::string error = mounting_from(options, plan.settings); !error.empty()) {
    return error;
  }
  // Built last, after each check has passed. `also` is a number, the count of --also options,
  // where the neighbouring parts are yes or no.
  plan.layout = {.format = format,
                 .parts = {.outages = options.sun_outage,
                           .sun_bearing = options.sun_bearing,
                           .track = options.track_s.has_value(),
                           .obstacles = !options.obstacles.empty(),
                           .horizon = options.horizon.has_value(),
                           .offset = options.offset.has_value(),
                           .motor = options.motor.has_value(),
                           .also = options.also.size(),
                           .local = options.local,
                           .budget = plan.settings.budget.has_value(),
                           .smallest_dish = plan.settings.budget && !options.dish_m,
                           .lnb = plan.settings.lnb.has_value(),
                           .batch = options.batch}};
  return {};
}

// What the run reads and writes besides the looks' settings.
Inputs inputs_from(const Options& options) {
  // The height's range is taken from the option table, so the limits handed on with the inputs are
  // those of --height itself and need no second copy.
  const OptionRule& height = rule_of(OptionName::height);
  return {.operands = options.operands,
          .positive = options.positive,
          .height_m = options.height_m,
          .least_height_m = height.low,
          .greatest_height_m = height.high,
          .max_age = options.max_age,
          .max_age_given = was_given(options, OptionName::max_age),
          .batch_too = options.list && options.batch,
          .elements = options.elements,
          .also = options.also,
          .horizon = options.horizon,
          .columns = options.columns,
          .separator = options.separator,
          .svg = options.svg,
          .title = options.title,
          .rotctld = options.rotctld,
          .local = options.local,
          .jobs = options.jobs};
}

}  // namespace

std::string plan_from(const Options& options, double now, Plan& plan) {
  if (std::string error = command_from(options, plan.command); !error.empty()) {
    return error;
  }
  plan.update = {options.source, options.ca_file, options.force};
  plan.shell = options.completions.value_or("");
  // The other commands need no look, so they return with settings, inputs and layout untouched.
  // The rules below therefore do not run for them.
  if (plan.command != Command::list && plan.command != Command::batch &&
      plan.command != Command::look) {
    return {};
  }
  // Both functions are called before the loop starts, whatever the first returns. Their order in
  // the braces matters only for which error is reported: an idle option comes before a clash over
  // standard input.
  for (std::string error : {idle_option(options), standard_input_once(options)}) {
    if (!error.empty()) {
      return error;
    }
  }
  if (std::string error = settings_from(options, now, plan.settings); !error.empty()) {
    return error;
  }
  plan.inputs = inputs_from(options);
  // Stays after settings_from, whose budget and LNB it reads. It also writes the offset, motor and
  // focal length into plan.settings, so the settings are complete only once it succeeds.
  return layout_from(options, plan);
}

}  // namespace lookangle::dish
