// windows.h comes before the headers that build on it (shellapi.h).
#include <windows.h>
// And then the rest of the system's.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_text.h"

namespace lookangle::platform {

// The conversions of windows_text.h.
namespace win {

// Converts in two passes: the first asks for the length, the second fills a string of just that
// size. The sizes differ, as "°" is one UTF-16 unit but two bytes in UTF-8. Text that is empty or
// cannot be converted measures 0 and gives an empty string.
std::string narrow(std::wstring_view utf16) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  static_cast<void>(::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                          out.data(), length, nullptr, nullptr));
  return out;
}

// The counterpart of narrow, with the same two passes. The length is given explicitly, so `utf8`
// need not end in a NUL; an empty text gives an empty string.
std::wstring wide(std::string_view utf8) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  static_cast<void>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          out.data(), length));
  return out;
}

}  // namespace win

using win::narrow;
using win::wide;

namespace {

// The C runtime's numbers for the standard streams; the _read, _write, _setmode and _close calls
// take these and not Windows handles.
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

// atexit takes a function without arguments, which is why the old code page is kept in a variable
// of the file.
void restore_console_code_page() { static_cast<void>(::SetConsoleOutputCP(console_code_page)); }

}  // namespace

void use_utf8_console_output() noexcept {
  // Only with a console (0 without one), and given back at exit: the code
  // page belongs to the console, which outlives the program.
  console_code_page = ::GetConsoleOutputCP();
  // The restoring is registered only after a switch that succeeded, so a console already in UTF-8,
  // or one that refused, is not touched at exit.
  if (console_code_page != 0 && console_code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    static_cast<void>(std::atexit(restore_console_code_page));
  }
}

std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept {
  // _read returns its count as an int, so a larger capacity is cut to INT_MAX; the caller gets the
  // rest with its next call.
  const auto count = static_cast<unsigned>(std::min<std::size_t>(capacity, INT_MAX));
  const int got = ::_read(kStdin, buffer, count);
  if (got < 0) {
    // A pipe whose writer has gone reads as its end, as on Unix.
    return errno == EPIPE ? 0 : -errno;
  }
  return got;
}

namespace {

bool utf8_environment = false;  // set by use_utf8_environment()

// The system's environment, in UTF-16, each "NAME=value" turned into UTF-8:
// made at the first look and kept, so that the values handed out stay.
const std::vector<std::string>& utf8_environment_entries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> made;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block != nullptr) {
      for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        made.push_back(win::narrow(entry));
      }
      static_cast<void>(::FreeEnvironmentStringsW(block));
    }
    return made;
  }();
  return entries;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {
    // Not to be had (no memory): the C runtime's, in the ANSI code page.
    return {argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0)};
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(win::narrow(words[i]));
  }
  static_cast<void>(::LocalFree(words));
  return arguments;
}

void use_utf8_environment() noexcept { utf8_environment = true; }

const char* environment(const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  if (utf8_environment) {
    try {
      for (const std::string& entry : utf8_environment_entries()) {
        // The "=" right after the name makes the match exact: looking for PATH, the entry
        // PATHEXT=... agrees in its first four characters but has an E at index 4. The size test
        // comes before that index is read.
        if (entry.compare(0, length, name) == 0 && entry.size() > length && entry[length] == '=') {
          return entry.c_str() + length + 1;
        }
      }
    } catch (...) {
      // No memory for the copy: as if the variable were not set.
    }
    return nullptr;
  }
  // Without the switch to UTF-8 the C runtime's own table is searched, by the same rule for the
  // name, and the pointer returned leads into that table.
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
    // A short write leaves the remainder in `text`, and the next round goes on from there.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

namespace {

// The errno closest to a Windows error, for the message.
int errno_of(DWORD error) noexcept {
  // Several Windows errors share one errno, so the exact cause is lost here. What is not listed
  // becomes EIO, including the ERROR_WRITE_FAULT that replace_file sets itself when a write takes
  // nothing.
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

}  // namespace

namespace {

// Writes all of `text` to an open handle.
DWORD write_handle(HANDLE file, std::string_view text) noexcept {
  while (!text.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
    DWORD written = 0;
    if (::WriteFile(file, text.data(), chunk, &written, nullptr) == 0) {
      return ::GetLastError();
    }
    if (written == 0) {
      return ERROR_WRITE_FAULT;
    }
    text.remove_prefix(written);
  }
  return 0;
}

// Where a write to `target` lands. A file on a disk: its own path, links
// and junctions followed (\\?\C:\...), in `target`. A device (NUL, CON, a
// pipe): `device` true. Nothing there: `target` as it was. A folder: EISDIR.
int destination_of(std::wstring& target, bool& device) noexcept {
  device = false;
  // No access asked and every sharing allowed: only looked at.
  const HANDLE file =
      ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 0;  // a new file, or the replacement's own failure says why not
  }
  int error = 0;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    device = true;
  } else {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) != 0 &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    } else {
      std::wstring final_path(MAX_PATH, L'\0');
      DWORD length = ::GetFinalPathNameByHandleW(file, final_path.data(),
                                                 static_cast<DWORD>(final_path.size()), 0);
      if (length >= final_path.size()) {
        final_path.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(file, final_path.data(),
                                             static_cast<DWORD>(final_path.size()), 0);
      }
      if (length > 0 && length < final_path.size()) {
        final_path.resize(length);
        target = final_path;
      }
    }
  }
  static_cast<void>(::CloseHandle(file));
  return error;
}

// Writes to a device as a shell's redirection does: opened as it is, written.
int write_through(const std::wstring& target, std::string_view text) noexcept {
  const HANDLE file =
      ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return errno_of(::GetLastError());
  }
  const DWORD error = write_handle(file, text);
  static_cast<void>(::CloseHandle(file));
  return error == 0 ? 0 : errno_of(error);
}

}  // namespace

int replace_file(const char* path, std::string_view text) noexcept {
  try {
    std::wstring target = wide(path);
    bool device = false;
    if (const int error = destination_of(target, device); error != 0) {
      return error;
    }
    if (device) {
      return write_through(target, text);
    }
    // A name of its own in the target's folder: the process and a count.
    static std::atomic<unsigned> count{0};
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring temporary = folder + wide(kTemporaryPrefix) +
                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++count);
    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return errno_of(::GetLastError());
    }
    DWORD error = write_handle(file, text);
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

int remove_stale_temporaries(const char* folder, double age_s) noexcept {
  try {
    const std::wstring base = wide(folder) + L"\\";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((base + wide(kTemporaryPrefix) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      return 0;
    }
    // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970.
    const double before = now() - age_s;
    int removed = 0;
    do {
      const double written =
          static_cast<double>(
              (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
              found.ftLastWriteTime.dwLowDateTime) /
              1e7 -
          11644473600.0;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && written < before &&
          ::DeleteFileW((base + found.cFileName).c_str()) != 0) {
        ++removed;
      }
    } while (::FindNextFileW(search, &found) != 0);
    static_cast<void>(::FindClose(search));
    return removed;
  } catch (...) {
    return 0;
  }
}

namespace {

// The volume serial number and the 64-bit file index of the file at `path`,
// links followed; false when it cannot be opened.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION& identity) noexcept {
  try {
    // No access asked and every sharing allowed: a file open elsewhere, even
    // for writing, can still be looked at; backup semantics open folders too.
    const HANDLE file = ::CreateFileW(win::wide(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return false;
    }
    const bool known = ::GetFileInformationByHandle(file, &identity) != 0;
    static_cast<void>(::CloseHandle(file));
    return known;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool same_file(const char* a, const char* b) noexcept {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  // Both lookups must succeed before anything is compared: the structures start as zeros, and two
  // files that could not be opened would otherwise seem to be the same.
  return file_identity(a, first) && file_identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

int read_file(const char* path, std::string& text) noexcept {
  try {
    const HANDLE file = ::CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(win::wide(path).c_str());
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

int open_file(const char* path, OpenFile& file) noexcept {
  try {
    const std::wstring name = win::wide(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(name.c_str());
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      return folder ? EISDIR : errno_of(error);
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.ended = false;
    return 0;
  } catch (...) {
    return ENOMEM;
  }
}

std::ptrdiff_t read_file_piece(OpenFile& file, char* buffer, std::size_t capacity) noexcept {
  // Once a Ctrl-Z was seen the file stays at its end, although the system's position is already
  // past that byte.
  if (file.ended) {
    return 0;
  }
  DWORD got = 0;
  const auto count = static_cast<DWORD>(std::min<std::size_t>(capacity, 1U << 30U));
  if (::ReadFile(reinterpret_cast<HANDLE>(file.handle), buffer, count, &got, nullptr) == 0) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone has simply ended.
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -errno_of(error);
  }
  // A Ctrl-Z ends a text file on Windows, as it ends standard input.
  const void* ctrl_z = std::memchr(buffer, 0x1A, got);
  // With "AB", Ctrl-Z, "CD" in the buffer the count returned is 2, and the next call returns 0. A
  // Ctrl-Z in first place gives 0 at once. The bytes after it are in the buffer but not counted,
  // so the caller must go by the count.
  if (ctrl_z != nullptr) {
    file.ended = true;
    return static_cast<const char*>(ctrl_z) - buffer;
  }
  return static_cast<std::ptrdiff_t>(got);
}

void close_file(OpenFile& file) noexcept {
  // -1 is also the value of INVALID_HANDLE_VALUE; setting it again after the close makes a second
  // call do nothing.
  if (file.handle != -1) {
    static_cast<void>(::CloseHandle(reinterpret_cast<HANDLE>(file.handle)));
    file.handle = -1;
  }
}

double now() noexcept {
  FILETIME clock{};
  ::GetSystemTimeAsFileTime(&clock);
  // 100 ns intervals since 1601-01-01; 11644473600 s from then to 1970.
  const auto ticks =
      (static_cast<unsigned long long>(clock.dwHighDateTime) << 32U) | clock.dwLowDateTime;
  // The ticks are beyond 2^53, where a double no longer holds every integer, so whole seconds and
  // fraction are converted apart. The seconds are exact, and 1970 is taken off before the small
  // fraction is added.
  return static_cast<double>(ticks / 10000000ULL) - 11644473600.0 +
         static_cast<double>(ticks % 10000000ULL) / 1e7;
}

namespace {

// 100 ns intervals since 1601-01-01, as FILETIME counts them; 11644473600 s
// from then to 1970.
constexpr long long kTicksPerSecond = 10000000;
constexpr long long kSecondsTo1970 = 11644473600;

long long ticks_of(const SYSTEMTIME& time) {
  FILETIME file{};
  if (::SystemTimeToFileTime(&time, &file) == 0) {
    return 0;
  }
  return static_cast<long long>((static_cast<unsigned long long>(file.dwHighDateTime) << 32U) |
                                file.dwLowDateTime);
}

}  // namespace

ZoneOffset local_zone(double unix_seconds) {
  // Rounded down to whole seconds, then moved to the count from 1601: the instant 0 becomes
  // 11644473600 * 10000000 ticks. Without a fraction both times below are whole seconds, and their
  // difference divides evenly.
  const long long ticks =
      (static_cast<long long>(std::floor(unix_seconds)) + kSecondsTo1970) * kTicksPerSecond;
  FILETIME file{};
  file.dwLowDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) & 0xFFFFFFFFU);
  file.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32U);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  TIME_ZONE_INFORMATION year{};  // the zone's rules for the instant's year
  // The calls depend on each other from left to right: the UTC date supplies the year, the year
  // and the zone supply the rules, and the rules the local time. An instant before 1601, or any
  // step that fails, gives UTC.
  if (ticks < 0 || ::FileTimeToSystemTime(&file, &utc) == 0 ||
      ::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
      ::GetTimeZoneInformationForYear(utc.wYear, &zone, &year) == 0 ||
      ::SystemTimeToTzSpecificLocalTime(&year, &utc, &local) == 0) {
    return {0, "UTC"};
  }
  // The offset is local less UTC, positive to the east, while Bias counts minutes the other way.
  // With Bias -60 and StandardBias 0 the standard offset is 3600: a difference of 3600 takes the
  // standard name, one of 7200 the daylight name.
  const auto offset = static_cast<int>((ticks_of(local) - ticks_of(utc)) / kTicksPerSecond);
  // The daylight name when the offset is not the standard one.
  const wchar_t* name =
      offset == -(year.Bias + year.StandardBias) * 60 ? year.StandardName : year.DaylightName;
  // The length -1 makes the call read up to the NUL and count it too, so the string has one
  // character too many until pop_back.
  std::string text(static_cast<std::size_t>(
                       ::WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr)),
                   '\0');
  if (!text.empty()) {
    ::WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), static_cast<int>(text.size()), nullptr,
                          nullptr);
    text.pop_back();  // the terminating NUL
  }
  return {offset, text};
}

int close_standard_output() noexcept { return ::_close(kStdout) != 0 ? errno : 0; }

namespace {

// Set by the console's control handler, which runs on a thread of its own; never cleared.
std::atomic<bool> interrupt_flag{false};

BOOL WINAPI note_interrupt(DWORD event) {
  // TRUE says the event is dealt with, which keeps the default handler from ending the process.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    interrupt_flag = true;
    return TRUE;
  }
  return FALSE;  // closing the console, logging off, shutting down: the default, an end at once
}

}  // namespace

void watch_interrupts() noexcept {
  static_cast<void>(::SetConsoleCtrlHandler(note_interrupt, TRUE));
}

bool interrupted() noexcept { return interrupt_flag; }

int make_folders(const char* path) noexcept {
  try {
    const std::wstring whole = win::wide(path);
    // Each prefix that ends before a separator, then the whole path; a drive
    // ("C:") or a server's share cannot be made and is taken as it is.
    for (std::size_t end = whole.find_first_of(L"\\/", 1);;
         end = whole.find_first_of(L"\\/", end + 1)) {
      const std::wstring part = whole.substr(0, end);
      if (!part.empty() && part.back() != L':' && !::CreateDirectoryW(part.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
          return errno_of(error);
        }
      }
      if (end == std::wstring::npos) {
        break;
      }
    }
    const DWORD attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return errno_of(::GetLastError());
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
  } catch (...) {
    return ENOMEM;
  }
}

bool error_is_terminal() noexcept {
  DWORD mode = 0;
  // GetConsoleMode works only on a console's handle, so its failure shows that standard error goes
  // to a file or a pipe.
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned cores() noexcept { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace lookangle::platform

namespace lookangle::platform {

std::string program_folder() {
  // A path of up to 32767 UTF-16 units, the longest Windows has.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) {
    return {};
  }
  path.resize(length);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : narrow(path.substr(0, slash));
}

}  // namespace lookangle::platform
