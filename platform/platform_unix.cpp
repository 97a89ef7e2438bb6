#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace lookangle::platform {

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

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0)};
}

void use_utf8_environment() noexcept {}

const char* environment(const char* name) noexcept { return std::getenv(name); }

namespace {

// Writes all of `text` to `fd`, resuming after short and interrupted writes,
// and waiting on a descriptor a parent left non-blocking.
int write_descriptor(int fd, std::string_view text) noexcept {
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

}  // namespace

int write_all(Stream stream, std::string_view text) noexcept {
  return write_descriptor(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO, text);
}

namespace {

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

bool same_file(const char* a, const char* b) noexcept {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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

int open_file(const char* path, OpenFile& file) noexcept {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  struct stat seen {};
  if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
    static_cast<void>(::close(fd));
    return EISDIR;
  }
  file.handle = fd;
  file.ended = false;
  return 0;
}

std::ptrdiff_t read_file_piece(OpenFile& file, char* buffer, std::size_t capacity) noexcept {
  for (;;) {
    const auto got =
        ::read(static_cast<int>(file.handle), buffer, std::min<std::size_t>(capacity, SSIZE_MAX));
    if (got >= 0) {
      return got;
    }
    if (errno != EINTR) {
      return -errno;
    }
  }
}

void close_file(OpenFile& file) noexcept {
  if (file.handle >= 0) {
    static_cast<void>(::close(static_cast<int>(file.handle)));
    file.handle = -1;
  }
}

double now() noexcept {
  timespec clock{};
  static_cast<void>(::clock_gettime(CLOCK_REALTIME, &clock));
  return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

ZoneOffset local_zone(double unix_seconds) {
  // localtime_r need not read TZ: tzset does (again when it has changed).
  ::tzset();
  const auto clock = static_cast<std::time_t>(std::floor(unix_seconds));
  std::tm local{};
  if (::localtime_r(&clock, &local) == nullptr) {
    return {0, "UTC"};
  }
  return {static_cast<int>(local.tm_gmtoff), local.tm_zone != nullptr ? local.tm_zone : ""};
}

int close_standard_output() noexcept {
  // After EINTR the descriptor is closed all the same (Linux, BSD): do not retry.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

namespace {

// Set by the handler of SIGINT and SIGTERM; never cleared.
volatile std::sig_atomic_t interrupt_flag = 0;

extern "C" {
static void note_interrupt(int /*signal_number*/) { interrupt_flag = 1; }
}

constexpr int kSliceMs = 50;  // the longest a wait goes without looking at the flag
constexpr std::size_t kLongestLine = std::size_t{64} * 1024;  // bytes, a line's end not counted

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadline_in(int timeout_ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
}

// Waits until `fd` is ready for `events`, in slices so that an interrupt
// caught on another thread is seen too. Returns 0, ETIMEDOUT, EINTR or the
// errno of poll.
int wait_ready(int fd, short events, Deadline deadline) noexcept {
  for (;;) {
    if (interrupted()) {
      return EINTR;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return ETIMEDOUT;
    }
    pollfd ready{fd, events, 0};
    const int count =
        ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
    if (count > 0) {
      return 0;  // ready, or failed: the next call says which
    }
    if (count < 0 && errno != EINTR) {
      return errno;
    }
  }
}

int make_non_blocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    return errno;
  }
  return 0;
}

// One address: a non-blocking socket connected by the deadline. Returns 0
// with `fd` set, or the errno.
int connect_one(const addrinfo& address, Deadline deadline, int& fd) noexcept {
  fd = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (fd < 0) {
    return errno;
  }
  int error = make_non_blocking(fd);
  const int on = 1;
#ifdef SO_NOSIGPIPE
  if (error == 0 && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) {
    error = errno;
  }
#endif
  // Commands are a few bytes each and wait for their answer: send them at once.
  static_cast<void>(::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on));
  if (error == 0 && ::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS || error == EINTR) {
      error = wait_ready(fd, POLLOUT, deadline);
      socklen_t length = sizeof error;
      if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    static_cast<void>(::close(fd));
    fd = -1;
  }
  return error;
}

}  // namespace

int connect_tcp(const char* host, const char* port, int timeout_ms,
                Connection& connection) noexcept {
  const Deadline deadline = deadline_in(timeout_ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host, port, &hints, &found);
  if (lookup != 0) {
    return lookup == EAI_SYSTEM ? errno : lookup == EAI_MEMORY ? ENOMEM : EHOSTUNREACH;
  }
  int error = EHOSTUNREACH;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    int fd = -1;
    error = connect_one(*address, deadline, fd);
    if (error == 0) {
      connection.socket = fd;
      connection.pending.clear();
      break;
    }
    if (error == ETIMEDOUT || error == EINTR) {
      break;
    }
  }
  ::freeaddrinfo(found);
  return error;
}

int send_all(Connection& connection, std::string_view text, int timeout_ms) noexcept {
  const Deadline deadline = deadline_in(timeout_ms);
  const int fd = static_cast<int>(connection.socket);
#ifdef MSG_NOSIGNAL
  constexpr int kFlags = MSG_NOSIGNAL;
#else
  constexpr int kFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif
  while (!text.empty()) {
    const auto sent = ::send(fd, text.data(), text.size(), kFlags);
    if (sent >= 0) {
      text.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      const int error = wait_ready(fd, POLLOUT, deadline);
      if (error != 0) {
        return error;
      }
      continue;
    }
    return errno;
  }
  return 0;
}

int receive_line(Connection& connection, std::string& line, int timeout_ms) noexcept {
  try {
    const Deadline deadline = deadline_in(timeout_ms);
    const int fd = static_cast<int>(connection.socket);
    std::array<char, 4096> block{};
    for (;;) {
      const auto end = connection.pending.find('\n');
      if (end != std::string::npos) {
        line.assign(connection.pending, 0, end);
        connection.pending.erase(0, end + 1);
        return 0;
      }
      if (connection.pending.size() > kLongestLine) {
        return EMSGSIZE;
      }
      const auto got = ::recv(fd, block.data(), block.size(), 0);
      if (got > 0) {
        connection.pending.append(block.data(), static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) {
        connection.pending.clear();
        return ECONNRESET;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return errno;
      }
      const int error = wait_ready(fd, POLLIN, deadline);
      if (error != 0) {
        return error;
      }
    }
  } catch (...) {
    return ENOMEM;
  }
}

void close_connection(Connection& connection) noexcept {
  if (connection.socket >= 0) {
    static_cast<void>(::close(static_cast<int>(connection.socket)));
  }
  connection.socket = -1;
  connection.pending.clear();
}

void watch_interrupts() noexcept {
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait under way returns with EINTR
  static_cast<void>(::sigaction(SIGINT, &action, nullptr));
  static_cast<void>(::sigaction(SIGTERM, &action, nullptr));
}

bool interrupted() noexcept { return interrupt_flag != 0; }

int wait_until(double unix_seconds) noexcept {
  for (;;) {
    if (interrupted()) {
      return EINTR;
    }
    const double left = unix_seconds - now();
    if (!(left > 0)) {
      return 0;
    }
    const double slice = std::min(left, kSliceMs / 1000.0);
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(slice);
    pause.tv_nsec = static_cast<long>((slice - static_cast<double>(pause.tv_sec)) * 1e9);
    static_cast<void>(::nanosleep(&pause, nullptr));  // EINTR: the flag is looked at above
  }
}

int make_folders(const char* path) noexcept {
  try {
    const std::string whole(path);
    // Each prefix that ends before a slash, then the whole path.
    for (std::size_t end = whole.find('/', 1);; end = whole.find('/', end + 1)) {
      const std::string part = whole.substr(0, end);
      if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        return errno;
      }
      if (end == std::string::npos) {
        break;
      }
    }
    struct stat seen {};
    if (::stat(path, &seen) != 0) {
      return errno;
    }
    return S_ISDIR(seen.st_mode) ? 0 : ENOTDIR;
  } catch (...) {
    return ENOMEM;
  }
}

bool error_is_terminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace lookangle::platform
