#include "program.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "angle_entry.h"
#include "report.h"
#include "sysio.h"

namespace geosync {

namespace {

constexpr std::string_view kProgram = "lookangle";

// Ends the pending prompt's line and says why no angle came.
void input_failed(EntryStreams& io) {
  io.error("\n");
  if (io.read_error() != 0) {
    io.error(system_error_message(kProgram, "read", io.read_error()));
  } else {
    io.error(kProgram);
    io.error(": input ended before all three angles were given\n");
  }
  io.flush_errors();
}

}  // namespace

std::array<Question, 3> lookangle_questions(bool ask_observer) {
  return {{
      {"Enter satellite's Longitude", nullptr},
      {"Enter observer's Longitude", ask_observer ? nullptr : "ICBM_LONG"},
      {"Enter observer's Latitude", ask_observer ? nullptr : "ICBM_LAT"},
  }};
}

int run_lookangle(Console& console, int argc, const char* const* argv) {
  const auto questions = lookangle_questions(argc > 1 && std::string_view(argv[1]) == "-i");

  // The input buffer is large; keep it off the stack.
  const auto io = std::make_unique<EntryStreams>(console);
  std::array<double, 3> angles{};  // satellite's longitude, observer's longitude and latitude
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const auto angle = read_angle(*io, questions[i].prompt, questions[i].variable);
    if (!angle) {
      input_failed(*io);
      return 1;
    }
    angles[i] = *angle;
  }
  io->flush_errors();

  if (const int error = console.write_output(look_angle_report(angles[0], angles[1], angles[2]))) {
    console.write_error(system_error_message(kProgram, "write", error));
    return 1;
  }
  return 0;
}

}  // namespace geosync
