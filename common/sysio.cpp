/*
 * Writes text straight to file descriptors, with failures returned as errno values that
 * system_error_message can put into words. write_standard_output closes the descriptor after its
 * write, so it must be the last use of standard output.
 */
#include "sysio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace geosync {

int write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    // After a short write the loop goes on with the rest: 4 of 10 bytes written leaves 6.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int write_standard_output(std::string_view text) noexcept {
  if (const int error = write_all(STDOUT_FILENO, text)) {
    return error;
  }
  // An interrupted close counts as success and is not retried, as the descriptor may already be
  // released.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

std::string system_error_message(std::string_view program, std::string_view what, int error) {
  std::string line(program);
  line += ": ";
  line += what;
  line += " error: ";
  line += std::strerror(error);
  line += '\n';
  return line;
}

}  // namespace geosync
