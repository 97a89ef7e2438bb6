#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console.h"
#include "program.h"
#include "sysio.h"

namespace {

// The process's own standard streams and environment.
class SystemConsole final : public geosync::Console {
 public:
  std::ptrdiff_t read_input(char* buffer, std::size_t capacity) override {
    for (;;) {
      const auto got = ::read(STDIN_FILENO, buffer, capacity);
      if (got >= 0) {
        return got;
      }
      if (errno != EINTR) {
        return -errno;
      }
    }
  }

  void write_error(std::string_view text) override {
    static_cast<void>(geosync::write_all(STDERR_FILENO, text));
  }

  int write_output(std::string_view text) override { return geosync::write_standard_output(text); }

  const char* environment(const char* name) override { return std::getenv(name); }
};

}  // namespace

int main(int argc, char** argv) {
  SystemConsole console;
  return geosync::run_lookangle(console, argc, argv);
}
