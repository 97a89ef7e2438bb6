#pragma once

// The one place that knows the operating system: the standard streams as
// byte streams, and the platform's text conventions. platform_unix.cpp and
// platform_win.cpp implement it; CMake builds the one that fits the target.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace geosync::platform {

// Line ends and end-of-input byte of this platform's text streams: LF on
// Unix; CR LF and Ctrl-Z on Windows.
TextConventions text_conventions() noexcept;

// Puts the standard streams into byte mode, so that the programs and not the
// C runtime decide every byte that crosses them. Call once, first thing.
void prepare_standard_streams() noexcept;

// Makes a console on standard output show UTF-8 text (Windows switches the
// console's output code page until the program ends; elsewhere terminals
// take the bytes as they come).
void use_utf8_console_output() noexcept;

// Waits for standard input and reads up to `capacity` bytes into `buffer`,
// resuming after interruptions and waiting on a non-blocking descriptor.
// Returns the count, 0 at the end of input, or minus the errno of a failure.
std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept;

// The value of the environment variable of exactly this name, case included
// (Windows itself matches names without regard to case), or nullptr.
const char* environment(const char* name) noexcept;

enum class Stream { output, error };

// Writes all of `text` to standard output or standard error, resuming after
// short and interrupted writes. Returns 0, or the errno of the write that
// failed (EIO when the system accepts nothing and reports no error).
int write_all(Stream stream, std::string_view text) noexcept;

// Replaces the file at `path` (UTF-8) with `text`, or creates it, so that
// the old file stays whole until the new one is: the text goes to a new file
// in the same folder, which is flushed, closed and then renamed over the
// target. On any failure the new file is removed and the target is as it was.
// An existing file keeps its permissions; a new one gets the usual ones (0666
// less the umask). Returns 0, or the errno of the failure.
int replace_file(const char* path, std::string_view text) noexcept;

// Reads the whole file at `path` (UTF-8) into `text`. Returns 0, or the
// errno of the failure (EISDIR for a folder).
int read_file(const char* path, std::string& text) noexcept;

// The system clock: seconds since 1970-01-01T00:00:00Z, leap seconds not counted.
double now() noexcept;

// Closes standard output, so that an error that shows only when the data
// leaves the process is still seen. Returns 0, or the errno of the failure.
int close_standard_output() noexcept;

}  // namespace geosync::platform
