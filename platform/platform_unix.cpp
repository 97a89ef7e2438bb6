#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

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

namespace {

int write_descriptor(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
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

// The permissions a new file gets: 0666 less the umask.
mode_t new_file_mode() noexcept {
  const mode_t mask = ::umask(0);
  static_cast<void>(::umask(mask));
  return 0666 & ~mask;
}

}  // namespace

int replace_file(const char* path, std::string_view text) noexcept {
  try {
    struct stat old {};
    mode_t mode = 0;
    if (::stat(path, &old) == 0) {
      // Renaming over a file we may not write would bypass its permissions.
      if (::access(path, W_OK) != 0) {
        return errno;
      }
      mode = old.st_mode & 07777;
    } else if (errno == ENOENT) {
      mode = new_file_mode();
    } else {
      return errno;
    }
    const std::string target(path);
    const auto slash = target.rfind('/');
    std::string temporary = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    temporary += ".dishpoint-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
      return errno;
    }
    int error = write_descriptor(fd, text);
    if (error == 0 && ::fchmod(fd, mode) != 0) {
      error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
      error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
      error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path) != 0) {
      error = errno;
    }
    if (error != 0) {
      static_cast<void>(::unlink(temporary.c_str()));
    }
    return error;
  } catch (...) {
    return ENOMEM;
  }
}

int read_file(const char* path, std::string& text) noexcept {
  try {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return errno;
    }
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
      static_cast<void>(::close(fd));
      return EISDIR;
    }
    text.clear();
    std::string block(std::size_t{1} << 16, '\0');
    int error = 0;
    for (;;) {
      const auto got = ::read(fd, block.data(), block.size());
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        error = errno;
        break;
      }
      if (got == 0) {
        break;
      }
      text.append(block.data(), static_cast<std::size_t>(got));
    }
    static_cast<void>(::close(fd));
    return error;
  } catch (...) {
    return ENOMEM;
  }
}

double now() noexcept {
  timespec clock{};
  static_cast<void>(::clock_gettime(CLOCK_REALTIME, &clock));
  return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

int close_standard_output() noexcept {
  // After EINTR the descriptor is closed all the same (Linux, BSD): do not retry.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

}  // namespace geosync::platform
