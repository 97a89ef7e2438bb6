/*
 * Carries out a planned look, list or batch: it completes the plan's settings, reads the element
 * files, the horizon and --also in turn, then hands over to the command's own function. The checks
 * return a message, empty when all is well, and usage_error turns one into status 2. The settings
 * are given the addresses of tables that are locals of run_planned, so they hold good only until
 * that call returns.
 */
#include "dishpoint/run/run.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/run/files.h"
#include "sky/sun_table.h"
#include "sky/wmm.h"

namespace lookangle::dish {

int usage_error(Output& output, std::string_view what) {
  output.message(what);
  output.raw_message("Try 'dishpoint --help'.");
  // The message is the whole answer: nothing goes to standard output.
  return 2;
}

// Says once why there is no magnetic azimuth, when there is none to give.
void explain_missing_declination(Output& output, const LookSettings& settings) {
  const double year = settings.decimal_year;
  // A declination given by hand makes the model's years irrelevant, so nothing is said then. The
  // limit quoted is the one passed: 2025 for a year of 2024.5, 2030 for 2031.2.
  if (!settings.declination && !sky::wmm2025_valid(year)) {
    output.message(
        "no magnetic azimuth: the World Magnetic Model 2025 covers 2025.0 to 2030.0, not " +
        beyond(year, year < 2025 ? 2025 : 2030, 2) + " (give --declination)");
  }
}

std::string elements_rule(const Inputs& inputs, bool elements_loaded) {
  // Only a limit named on the command line trips the rule; max_age can hold a value without
  // max_age_given, and that passes with no elements loaded.
  if (!elements_loaded && inputs.max_age_given) {
    return "--max-age limits the age of elements, and none are loaded: run dishpoint --update, "
           "give --elements or set DISHPOINT_ELEMENTS, or leave --max-age out";
  }
  return {};
}

// Missing elements are reported ahead of a clash with --batch. A look has no rule here and gets
// the empty string.
std::string command_rule(const Plan& plan, bool elements_loaded) {
  const Inputs& inputs = plan.inputs;
  if (plan.command == Command::list) {
    if (!elements_loaded) {
      return "--list needs elements: run dishpoint --update, give --elements or set "
             "DISHPOINT_ELEMENTS";
    }
    if (inputs.batch_too) {
      return "--list looks from one site and cannot be used with --batch";
    }
  } else if (plan.command == Command::batch) {
    if (inputs.svg) {
      return "--svg draws one look and cannot be used with --batch";
    }
  }
  return {};
}

namespace {

// With --local, the text's times in the console's zone, asked of it by one
// job at a time.
void use_local_zone(Console& console, Plan& plan, std::mutex& lock) {
  if (plan.inputs.local) {
    // The function keeps references to the console and the lock, so it must not be called once
    // run_planned, which owns the lock, has returned.
    plan.settings.local = [&console, &lock](sky::Instant t) {
      const std::lock_guard<std::mutex> hold(lock);
      return console.local_zone(t.unix_seconds);
    };
  }
}

}  // namespace

int run_planned(Console& console, Output& output, Plan& plan) {
  const Inputs& inputs = plan.inputs;
  std::mutex zone_lock;
  use_local_zone(console, plan, zone_lock);
  const sky::WmmYear magnetic_year = sky::wmm2025_year(plan.settings.decimal_year);
  plan.settings.magnetic_year = &magnetic_year;
  // The Sun's place over the outages' year, for every search of the run.
  const sky::SunTable sun_table =
      plan.settings.sun_outage ? sky::SunTable(plan.settings.time, 365) : sky::SunTable();
  // The pointer is set even without a search for outages; it then leads to a default-made table,
  // not to null.
  plan.settings.sun_table = &sun_table;
  const std::vector<std::string> files = element_files(console, inputs);
  if (std::string error = overwrite_error(console, inputs, files); !error.empty()) {
    return usage_error(output, error);
  }
  Elements elements;
  elements.cover(span_of(plan.settings));
  if (std::string error = load_elements(console, output, files, elements); !error.empty()) {
    return usage_error(output, error);
  }
  // --max-age with the cache's elements: the rule holds once they are read.
  if (inputs.max_age_given) {
    if (std::string error = elements.load(); !error.empty()) {
      return usage_error(output, error);
    }
  }
  // Without --max-age the elements may not have been read yet, but elements_rule then passes
  // whatever empty() says.
  if (std::string error = elements_rule(inputs, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  // Both are declared outside the block because the settings keep their addresses until the
  // command has finished.
  std::vector<sky::HorizonPoint> horizon;
  HorizonArcs horizon_arcs;
  if (inputs.horizon) {
    if (std::string error = load_horizon(console, output, *inputs.horizon, horizon);
        !error.empty()) {
      return usage_error(output, error);
    }
    plan.settings.horizon = &horizon;
    plan.settings.horizon_arcs = &horizon_arcs;
  }
  int also_status = 0;
  if (std::string error = load_also(inputs, elements, plan, also_status); !error.empty()) {
    if (also_status == 2) {
      return usage_error(output, error);
    }
    output.message(error);
    return output.finish(1);
  }
  // Any command but list and batch ends up as a look, so help, version, completions and update
  // must be dealt with before this function is called.
  switch (plan.command) {
    case Command::list:
      return run_list_command(console, output, plan, elements);
    case Command::batch:
      return run_batch_command(console, output, plan, elements);
    default:
      return run_look_command(console, output, plan, elements);
  }
}

}  // namespace lookangle::dish
