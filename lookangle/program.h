#pragma once

#include <array>

#include "common/console.h"
#include "lookangle/geometry.h"

namespace lookangle {

// One angle lookangle asks for: the prompt, the environment variable that
// answers it instead (or nullptr), and the angle of the look it gives.
struct Question {
  const char* prompt;
  const char* variable;
  double LookInput::*answer;
};

// The three questions of a run, in order: the satellite's longitude, the
// observer's longitude and latitude. With `ask_observer` ("-i") none of them
// is answered from the environment.
std::array<Question, 3> lookangle_questions(bool ask_observer);

// One whole run of lookangle over `console`: the switch from the first
// argument ("-i" exactly: ask for the observer's position instead of taking
// ICBM_LONG and ICBM_LAT), the three angles, then the report on standard
// output, written only once all three angles are in. Returns the exit status:
// 0, or 1 when input ended or failed before the third angle, or the report
// could not be written; each failure is explained on standard error, on a
// line of its own.
int run_lookangle(Console& console, int argc, const char* const* argv);

}  // namespace lookangle
