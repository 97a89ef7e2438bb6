#pragma once

// The rules between options, in one place: what a run does and with what,
// from the options that options.cpp has read and checked one by one, or the
// usage error that they are together. Each rule is one test here; the
// program only carries the plan out.
#include <cstddef>
#include <string>

#include "dishpoint/out/layout.h"
#include "dishpoint/options.h"
#include "dishpoint/record.h"

namespace lookangle::dish {

// What a run does.
enum class Command { help, version, completions, update, list, batch, look };

// One run: its command, and for a look, a batch or --list the settings and layout.
struct Plan {
  Command command = Command::look;
  LookSettings settings;
  Layout layout;
};

// A track's looks at the most.
inline constexpr std::size_t kMostTrackLooks = 100000;

// "-" names standard input, as with Unix tools.
bool is_standard_input(const std::string& file);

// The plan the options make at `now` (the system clock's, for a run
// without --time), or the usage error that they are.
std::string plan_from(const Options& options, double now, Plan& plan);

// The rule of --max-age once the element files are read: it limits elements,
// and is wrong when none are loaded.
std::string elements_rule(const Options& options, bool elements_loaded);

// The rules of --list and --batch with the elements and the operands,
// checked last: the usage error, if any.
std::string command_rule(const Options& options, bool elements_loaded);

}  // namespace lookangle::dish
