/*
 * Turns the arguments into a Plan and the plan into an exit status. Commands that need no look
 * (help, version, completions, update) are answered in the switch; the others leave it for
 * run_planned. A bad command line ends the run as a usage error before any command starts.
 */
#include "dishpoint/program.h"

#include <string>

#include "common/io.h"
#include "dishpoint/cli/completions.h"
#include "dishpoint/cli/options.h"
#include "dishpoint/cli/plan.h"
#include "dishpoint/run/run.h"

namespace lookangle::dish {

int run_dishpoint(Console& console, std::span<const std::string_view> args) {
  Output output(console, "dishpoint");
  Plan plan{};
  {
    // The command line, read and made a plan: nothing past here sees it.
    const CommandLine command = parse_command_line(args);
    if (!command.error.empty()) {
      return usage_error(output, command.error);
    }
    // The plan is filled in place and is used only when the error comes back empty.
    if (std::string error = plan_from(command.options, console.now(), plan); !error.empty()) {
      return usage_error(output, error);
    }
  }
  switch (plan.command) {
    case Command::help:
    case Command::version:
      output.out(plan.command == Command::help ? help_text() : version_text());
      return output.finish(0);
    case Command::completions:
      output.out(completion_script(plan.shell));
      return output.finish(0);
    case Command::update:
      return run_update(console, output, plan.update);
    case Command::list:
    case Command::batch:
    case Command::look:
      break;
  }
  return run_planned(console, output, plan);
}

}  // namespace lookangle::dish
