#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

namespace geosync::platform {

TextConventions text_conventions() noexcept { return kUnixText; }

void prepare_standard_streams() noexcept {}

void use_utf8_console_output() noexcept {}

std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept {
  for (;;) {
    const auto got = ::read(STDIN_FILENO, buffer, capacity);
    if (got >= 0) {
      return got;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A parent left the descriptor non-blocking: wait as a blocking read would.
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      static_cast<void>(::poll(&ready, 1, -1));
    } else if (errno != EINTR) {
      return -errno;
    }
  }
}

const char* environment(const char* name) noexcept { return std::getenv(name); }

int write_all(Stream stream, std::string_view text) noexcept {
  const int fd = stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        static_cast<void>(::poll(&ready, 1, -1));
        continue;
      }
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int close_standard_output() noexcept {
  // After EINTR the descriptor is closed all the same (Linux, BSD): do not retry.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

}  // namespace geosync::platform
