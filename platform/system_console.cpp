#include "system_console.h"

#include "platform.h"

namespace geosync {

SystemConsole::SystemConsole() noexcept { platform::prepare_standard_streams(); }

TextConventions SystemConsole::conventions() const { return platform::text_conventions(); }

std::ptrdiff_t SystemConsole::read_input(char* buffer, std::size_t capacity) {
  return platform::read_standard_input(buffer, capacity);
}

void SystemConsole::write_error(std::string_view text) {
  static_cast<void>(platform::write_all(platform::Stream::error, text));
}

int SystemConsole::write_output(std::string_view text) {
  if (const int error = platform::write_all(platform::Stream::output, text)) {
    return error;
  }
  return platform::close_standard_output();
}

const char* SystemConsole::environment(const char* name) { return platform::environment(name); }

}  // namespace geosync
