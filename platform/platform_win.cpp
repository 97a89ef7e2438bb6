#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The errno closest to a Windows error, for the message.
int errno_of(DWORD error) noexcept {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    default:
      return EIO;
  }
}

std::wstring wide(std::string_view utf8) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  static_cast<void>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          out.data(), length));
  return out;
}

}  // namespace

int replace_file(const char* path, std::string_view text) noexcept {
  try {
    const std::wstring target = wide(path);
    // A name of its own beside the target: the process and a count.
    static unsigned count = 0;
    const std::wstring temporary = target + L".dishpoint-" +
                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++count);
    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return errno_of(::GetLastError());
    }
    DWORD error = 0;
    while (!text.empty() && error == 0) {
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
      DWORD written = 0;
      if (::WriteFile(file, text.data(), chunk, &written, nullptr) == 0) {
        error = ::GetLastError();
      } else if (written == 0) {
        error = ERROR_WRITE_FAULT;
      }
      text.remove_prefix(written);
    }
    if (error == 0 && ::FlushFileBuffers(file) == 0) {
      error = ::GetLastError();
    }
    if (::CloseHandle(file) == 0 && error == 0) {
      error = ::GetLastError();
    }
    // A read-only target refuses the replacement, as it refuses a write.
    if (error == 0 && ::MoveFileExW(temporary.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      error = ::GetLastError();
    }
    if (error != 0) {
      static_cast<void>(::DeleteFileW(temporary.c_str()));
      return errno_of(error);
    }
    return 0;
  } catch (...) {
    return ENOMEM;
  }
}

int read_file(const char* path, std::string& text) noexcept {
  try {
    const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      return folder ? EISDIR : errno_of(error);
    }
    text.clear();
    std::string block(std::size_t{1} << 16, '\0');
    DWORD error = 0;
    for (;;) {
      DWORD got = 0;
      if (::ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) == 0) {
        error = ::GetLastError();
        break;
      }
      if (got == 0) {
        break;
      }
      text.append(block.data(), got);
    }
    static_cast<void>(::CloseHandle(file));
    return error == 0 ? 0 : errno_of(error);
  } catch (...) {
    return ENOMEM;
  }
}

double now() noexcept {
  FILETIME clock{};
  ::GetSystemTimeAsFileTime(&clock);
  // 100 ns intervals since 1601-01-01; 11644473600 s from then to 1970.
  const auto ticks =
      (static_cast<unsigned long long>(clock.dwHighDateTime) << 32U) | clock.dwLowDateTime;
  return static_cast<double>(ticks / 10000000ULL) - 11644473600.0 +
         static_cast<double>(ticks % 10000000ULL) / 1e7;
}

int close_standard_output() noexcept { return ::_close(kStdout) != 0 ? errno : 0; }

}  // namespace geosync::platform
