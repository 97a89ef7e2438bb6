#pragma once

// A run of dishpoint once its plan is made: the files read, then one look,
// --list, a batch, or the rotator along a track; and --update. Each is
// carried out from the plan alone (run/plan.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/io.h"
#include "dishpoint/run/elements.h"
#include "dishpoint/run/plan.h"

namespace lookangle::dish {

using Output = ProgramOutput;

// The usage error's message, and the hint to --help: the status 2.
int usage_error(Output& output, std::string_view what);

// Says once why there is no magnetic azimuth, when there is none to give.
void explain_missing_declination(Output& output, const LookSettings& settings);

// The rule of --max-age once the element files are read: it limits elements,
// and is wrong when none are loaded.
std::string elements_rule(const Inputs& inputs, bool elements_loaded);

// The rules of --list and --batch with the elements and the operands,
// checked last: the usage error, if any.
std::string command_rule(const Plan& plan, bool elements_loaded);

// A look, --list or a batch: the element files, the horizon and --also
// read, then the run; the exit status.
int run_planned(Console& console, Output& output, Plan& plan);

// The three kinds of run, once the plan is good and the files read.
int run_look_command(Console& console, Output& output, Plan& plan, Elements& elements);
int run_list_command(Console& console, Output& output, Plan& plan, Elements& elements);
int run_batch_command(Console& console, Output& output, Plan& plan, Elements& elements);

// Drives the rotator at `where` along the record's track, in real time:
// each position as the rotator takes it, on standard output.
int run_rotator(Console& console, Output& output, const RotatorAddress& where,
                const Record& record);

// --update: the element service's geosynchronous group fetched into the
// cache, as a good client of the service asks for it.
int run_update(Console& console, Output& output, const UpdateSettings& update);

// "1.2 MB of 3.4 MB [#####.....]", or "1.2 MB" when the length is unknown.
std::string progress_text(std::uint64_t received, std::uint64_t total);

}  // namespace lookangle::dish
