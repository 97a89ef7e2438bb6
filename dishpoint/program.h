#pragma once

#include <span>
#include <string_view>

#include "common/console.h"

namespace lookangle::dish {

// One whole run of dishpoint over `console` with the arguments after the
// program's name. Returns the exit status: 0 when every look was computed and
// written, 1 when a batch had bad lines or output failed, 2 when the command
// line was wrong; each failure is explained on standard error.
int run_dishpoint(Console& console, std::span<const std::string_view> args);

}  // namespace lookangle::dish
