#include "platform/system_console.h"

#include "platform/platform.h"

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
  return platform::write_all(platform::Stream::output, text);
}

int SystemConsole::close_output() { return platform::close_standard_output(); }

int SystemConsole::write_file(const std::string& path, std::string_view text) {
  return platform::replace_file(path.c_str(), text);
}

int SystemConsole::read_file(const std::string& path, std::string& text) {
  return platform::read_file(path.c_str(), text);
}

double SystemConsole::now() { return platform::now(); }

const char* SystemConsole::environment(const char* name) { return platform::environment(name); }

}  // namespace geosync
