#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace geosync::platform {

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

}  // namespace

TextConventions text_conventions() noexcept { return kDosText; }

void prepare_standard_streams() noexcept {
  // The C runtime's text mode would turn every LF into CR LF and every CR LF
  // into LF, and stop at Ctrl-Z; the programs apply the DOS rules themselves.
  for (const int fd : {kStdin, kStdout, kStderr}) {
    static_cast<void>(::_setmode(fd, _O_BINARY));
  }
}

namespace {

UINT console_code_page = 0;  // the console's output code page before the program changed it

void restore_console_code_page() { static_cast<void>(::SetConsoleOutputCP(console_code_page)); }

}  // namespace

void use_utf8_console_output() noexcept {
  // Only with a console (0 without one), and given back at exit: the code
  // page belongs to the console, which outlives the program.
  console_code_page = ::GetConsoleOutputCP();
  if (console_code_page != 0 && console_code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    static_cast<void>(std::atexit(restore_console_code_page));
  }
}

std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept {
  const auto count = static_cast<unsigned>(std::min<std::size_t>(capacity, INT_MAX));
  const int got = ::_read(kStdin, buffer, count);
  if (got < 0) {
    // A pipe whose writer has gone reads as its end, as on Unix.
    return errno == EPIPE ? 0 : -errno;
  }
  return got;
}

const char* environment(const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

int write_all(Stream stream, std::string_view text) noexcept {
  const int fd = stream == Stream::output ? kStdout : kStderr;
  while (!text.empty()) {
    const auto count = static_cast<unsigned>(std::min<std::size_t>(text.size(), INT_MAX));
    const int written = ::_write(fd, text.data(), count);
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int close_standard_output() noexcept { return ::_close(kStdout) != 0 ? errno : 0; }

}  // namespace geosync::platform
