#include "program.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "angle_entry.h"
#include "report.h"
#include "sysio.h"

namespace geosync {

namespace {

constexpr std::string_view kProgram = "lookangle";

void input_failed(EntryStreams& io) {
  std::string line = "\n";
  line += kProgram;
  if (io.read_error() != 0) {
    line += ": read error: ";
    line += std::strerror(io.read_error());
    line += '\n';
  } else {
    line += ": input ended before all three angles were given\n";
  }
  io.error(line);
  io.flush_errors();
}

}  // namespace

int run_lookangle(Console& console, int argc, const char* const* argv) {
  const bool ask_observer = argc > 1 && std::string_view(argv[1]) == "-i";
  struct Question {
    const char* prompt;
    const char* variable;
  };
  const std::array<Question, 3> questions{{
      {"Enter satellite's Longitude", nullptr},
      {"Enter observer's Longitude", ask_observer ? nullptr : "ICBM_LONG"},
      {"Enter observer's Latitude", ask_observer ? nullptr : "ICBM_LAT"},
  }};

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
    console.write_error(write_error_message(kProgram, error));
    return 1;
  }
  return 0;
}

}  // namespace geosync
