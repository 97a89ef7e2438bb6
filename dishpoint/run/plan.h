#pragma once

// What one run of dishpoint does, and everything it needs to: made by the
// rules between the options (cli/plan.h) from the command line, which
// nothing past the plan sees.
#include <optional>
#include <string>
#include <vector>

#include "dishpoint/model/angles.h"
#include "dishpoint/model/record.h"
#include "dishpoint/model/rotator.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/run/batch_reader.h"

namespace lookangle::dish {

// What a run does.
enum class Command { help, version, completions, update, list, batch, look };

// --update's settings.
struct UpdateSettings {
  std::optional<std::string> source;   // --source; none: DISHPOINT_SOURCE, else the default
  std::optional<std::string> ca_file;  // --ca-file; none: DISHPOINT_CA_FILE
  bool force = false;                  // even within two hours of the last request
};

// What a look, a list or a batch reads and writes besides the looks' settings.
struct Inputs {
  std::vector<std::string> operands;      // SATELLITE [LONGITUDE LATITUDE], as given
  BareSign positive = BareSign::refused;  // how longitudes without E or W count
  double height_m = 0;                    // --height
  double least_height_m = 0;              // a height's range, as --height's (a batch line's)
  double greatest_height_m = 0;
  std::optional<double> max_age;          // days; none: no limit
  bool max_age_given = false;             // --max-age named on the command line
  bool batch_too = false;                 // --batch given with --list
  std::vector<std::string> elements;      // element files, in order
  std::vector<std::string> also;          // --also, as given, in order
  std::optional<std::string> horizon;     // a horizon profile's file
  std::vector<std::string> columns;       // --columns
  std::optional<Separator> separator;     // --separator
  std::optional<std::string> svg;         // the chart's file, or "-" for standard output
  std::optional<std::string> title;       // the chart's
  std::optional<RotatorAddress> rotctld;  // the rotator to drive
  bool local = false;                     // --local
};

// One run: its command, and for a look, a batch or --list the settings,
// layout and inputs; for --update its settings; for --completions the shell.
struct Plan {
  Command command = Command::look;
  LookSettings settings;
  Layout layout;
  Inputs inputs;
  UpdateSettings update;
  std::string shell;
};

}  // namespace lookangle::dish
