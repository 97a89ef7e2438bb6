#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace lookangle::platform {

TextConventions text_conventions() noexcept { return kUnixText; }

void prepare_standard_streams() noexcept {}

void use_utf8_console_output() noexcept {}

std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept {
  // Only data, the end of input or a real error leaves the loop. An interrupted read is tried
  // again at once; an empty non-blocking descriptor is polled first, without a time limit, so that
  // the retry does not spin.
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
  // The range skips the program's name when there is one; with argc 0 both ends are argv itself
  // and the list is empty.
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
    // A write that takes nothing counts as a failure, since going round again could loop for ever
    // on the same text.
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
  // umask tells the old mask only by setting a new one, so it is set to 0 and put straight back. A
  // mask of 022 gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  static_cast<void>(::umask(mask));
  return 0666 & ~mask;
}

}  // namespace

namespace {

// The folder of a path, for a file to be made beside it: "." for a bare name.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Where a write to a path lands: the path of the file itself, symbolic links
// followed (a relative link against its own folder), and what it is.
struct Destination {
  std::string path;
  enum class Kind { missing, regular, other } kind = Kind::missing;
};

// Whether a symbolic link at `path` is one of the system's own links to an
// open descriptor (/proc/self/fd/1 behind /dev/stdout): a file the process
// already writes, to be written through as it is, never replaced.
bool descriptor_link(const std::string& path) {
  char* folder = ::realpath(folder_of(path).c_str(), nullptr);
  if (folder == nullptr) {
    return false;
  }
  const bool proc = std::string_view(folder).starts_with("/proc/");
  std::free(folder);  // realpath gave it from malloc
  return proc;
}

// The path a symbolic link at `current` (of `size` bytes, as lstat says)
// leads to, relative ones taken from the link's own folder; 0 or an errno.
int link_target(std::string& current, off_t size) {
  std::string target(static_cast<std::size_t>(size > 0 ? size : 256) + 1, '\0');
  const auto length = ::readlink(current.c_str(), target.data(), target.size());
  if (length < 0) {
    return errno;
  }
  if (static_cast<std::size_t>(length) >= target.size()) {
    return ENAMETOOLONG;  // the link changed under us
  }
  target.resize(static_cast<std::size_t>(length));
  if (!target.starts_with('/')) {
    std::string folder = folder_of(current);
    folder += '/';
    target.insert(0, folder);
  }
  current = std::move(target);
  return 0;
}

int destination_of(const char* path, Destination& out) {
  constexpr int kMostLinks = 40;  // as the system's own limit of a lookup
  std::string current(path);
  for (int links = 0;; ++links) {
    struct stat seen {};
    if (::lstat(current.c_str(), &seen) != 0) {
      if (errno != ENOENT) {
        return errno;
      }
      out = {current, Destination::Kind::missing};  // a file to make there
      return 0;
    }
    if (!S_ISLNK(seen.st_mode)) {
      out = {current,
             S_ISREG(seen.st_mode) ? Destination::Kind::regular : Destination::Kind::other};
      return 0;
    }
    if (descriptor_link(current)) {
      out = {std::string(path), Destination::Kind::other};
      return 0;
    }
    if (links == kMostLinks) {
      return ELOOP;
    }
    if (const int error = link_target(current, seen.st_size); error != 0) {
      return error;
    }
  }
}

// Writes `text` to what `path` names as a shell's "> path" does: opened,
// made if need be, cut to nothing, written. For what is not a regular file
// (a device, a FIFO, a terminal, a descriptor), which a rename would replace
// by a file.
int write_through(const char* path, std::string_view text) noexcept {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    return errno;
  }
  int error = write_descriptor(fd, text);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) {
    error = errno;
  }
  return error;
}

}  // namespace

int replace_file(const char* path, std::string_view text) noexcept {
  try {
    Destination destination;
    if (const int error = destination_of(path, destination); error != 0) {
      return error;
    }
    if (destination.kind == Destination::Kind::other) {
      return write_through(path, text);
    }
    const std::string& target = destination.path;
    mode_t mode = new_file_mode();
    if (destination.kind == Destination::Kind::regular) {
      struct stat old {};
      // Renaming over a file we may not write would bypass its permissions.
      if (::stat(target.c_str(), &old) != 0 || ::access(target.c_str(), W_OK) != 0) {
        return errno;
      }
      mode = old.st_mode & 07777;
    }
    // Beside the file itself, links followed: in its own folder, on its own
    // file system, so that the rename replaces it.
    std::string temporary = folder_of(target) + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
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
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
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

int remove_stale_temporaries(const char* folder, double age_s) noexcept {
  try {
    DIR* listing = ::opendir(folder);
    if (listing == nullptr) {
      return 0;
    }
    const double before = now() - age_s;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (!name.starts_with(kTemporaryPrefix)) {
        continue;
      }
      const std::string path = std::string(folder) + "/" + std::string(name);
      struct stat seen {};
      if (::lstat(path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) &&
          static_cast<double>(seen.st_mtime) < before && ::unlink(path.c_str()) == 0) {
        ++removed;
      }
    }
    static_cast<void>(::closedir(listing));
    return removed;
  } catch (...) {
    return 0;
  }
}

bool same_file(const char* a, const char* b) noexcept {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int open_file(const char* path, OpenFile& file) noexcept {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  struct stat seen {};
  // Opening a folder for reading succeeds on Unix and only a later read would fail, so it is found
  // out here and the descriptor closed again.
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

int read_file(const char* path, std::string& text) noexcept {
  try {
    OpenFile file;
    if (const int error = open_file(path, file); error != 0) {
      return error;
    }
    text.clear();
    std::string block(std::size_t{1} << 16, '\0');
    std::ptrdiff_t got = 0;
    while ((got = read_file_piece(file, block.data(), block.size())) > 0) {
      text.append(block.data(), static_cast<std::size_t>(got));
    }
    close_file(file);
    return got < 0 ? static_cast<int>(-got) : 0;
  } catch (...) {
    return ENOMEM;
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
  // Rounding down, not towards zero, keeps instants before 1970 in their own second: -0.5 becomes
  // -1, not 0.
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

}  // namespace

void watch_interrupts() noexcept {
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait under way returns with EINTR
  static_cast<void>(::sigaction(SIGINT, &action, nullptr));
  static_cast<void>(::sigaction(SIGTERM, &action, nullptr));
}

bool interrupted() noexcept { return interrupt_flag != 0; }

int make_folders(const char* path) noexcept {
  try {
    const std::string whole(path);
    // Each prefix that ends before a slash, then the whole path.
    for (std::size_t end = whole.find('/', 1);; end = whole.find('/', end + 1)) {
      const std::string part = whole.substr(0, end);
      // "a/b/c" makes "a", "a/b" and "a/b/c" in turn. EEXIST is passed over even where the name
      // belongs to a file; the stat after the loop tells a folder from a file at the end of the
      // path.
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

unsigned cores() noexcept {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;  // std::thread compiles, and fails at run time
#else
  return std::max(1U, std::thread::hardware_concurrency());
#endif
}

}  // namespace lookangle::platform

namespace lookangle::platform {

std::string program_folder() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
#else
  return {};
#endif
}

}  // namespace lookangle::platform
