/*
 * Carries one run from the questions to the report. Each answer from ask_angle is stored through
 * the question's member pointer into one LookInput, and the report is computed only when all three
 * are in. Prompts and failure notes share one buffered error stream, which is flushed before each
 * read of input and before each return that follows a failure.
 */
#include "lookangle/program.h"

#include <memory>
#include <string_view>

#include "lookangle/angle_entry.h"
#include "lookangle/geometry.h"
#include "lookangle/report.h"

namespace lookangle {

namespace {

constexpr std::string_view kProgram = "lookangle";

// Standard error and the line reader of one run; the reader's input buffer is
// large, so the whole is kept off the stack.
struct RunStreams {
  // The callback keeps `this`, so the object must stay at one address; flushing before a read
  // makes the prompt visible before the wait.
  explicit RunStreams(Console& console)
      : errors(console, StandardStream::error, kErrorFlushAt),
        lines(console, [this] { static_cast<void>(errors.flush()); }) {}
  // Declared before `lines`, so it exists before the reader's callback can use it and outlives the
  // reader.
  StreamBuffer errors;
  LineReader lines;
};

}  // namespace

std::array<Question, 3> lookangle_questions(bool ask_observer) {
  return {{
      {"Enter satellite's Longitude", nullptr, &LookInput::satellite_longitude},
      {"Enter observer's Longitude", ask_observer ? nullptr : "ICBM_LONG",
       &LookInput::observer_longitude},
      {"Enter observer's Latitude", ask_observer ? nullptr : "ICBM_LAT",
       &LookInput::observer_latitude},
  }};
}

int run_lookangle(Console& console, int argc, const char* const* argv) {
  const auto questions = lookangle_questions(argc > 1 && std::string_view(argv[1]) == "-i");
  const auto streams = std::make_unique<RunStreams>(console);
  StreamBuffer& errors = streams->errors;
  const EntryStreams io{console, errors, streams->lines};

  LookInput look{};
  for (const Question& question : questions) {
    const auto angle = ask_angle(io, question.prompt, question.variable);
    if (!angle) {
      errors.start_line();
      // An empty answer means either end of input or a failed read; a nonzero read error tells
      // them apart.
      if (const int error = streams->lines.read_error()) {
        errors.write(system_error_message(kProgram, "read", error));
      } else {
        errors.write(kProgram);
        errors.write(": input ended before all three angles were given\n");
      }
      errors.flush();
      return 1;
    }
    look.*question.answer = *angle;
  }
  // Prompts still buffered go out before the report does.
  errors.flush();
  const std::string report = to_platform_text(look_angle_report(look), errors.conventions());
  if (const int error = write_whole_output(console, report)) {
    errors.start_line();
    errors.write(system_error_message(kProgram, "write", error));
    errors.flush();
    return 1;
  }
  return 0;
}

}  // namespace lookangle
