/*
 * Hands the command line, as UTF-8 text, and a console to run_dishpoint, whose result becomes the
 * exit status.
 */
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "platform/platform.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  lookangle::SystemConsole console;
  lookangle::platform::use_utf8_console_output();
  // Arguments, environment and file names in UTF-8, on Windows too.
  lookangle::platform::use_utf8_environment();
  const std::vector<std::string> words = lookangle::platform::utf8_arguments(argc, argv);
  // These views borrow the strings in `words`, which must stay alive and unchanged until the run
  // returns.
  const std::vector<std::string_view> args(words.begin(), words.end());
  return lookangle::dish::run_dishpoint(console, args);
}
