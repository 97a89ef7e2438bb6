#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "platform/platform.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  lookangle::SystemConsole console;
  lookangle::platform::use_utf8_console_output();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return lookangle::dish::run_dishpoint(console, args);
}
