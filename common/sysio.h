#pragma once

#include <string>
#include <string_view>

namespace geosync {

// Writes all of `text` to the file descriptor, resuming after short and
// interrupted writes. Returns 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text) noexcept;

// Writes `text` to standard output and closes it, so that an error that only
// shows when the data leaves the process is still seen. Returns 0, or the
// errno of the failing call.
int write_standard_output(std::string_view text) noexcept;

// The line a program writes to standard error when a system call failed:
// "<program>: <what> error: <system's text for error>\n", `what` being
// "read" or "write".
std::string system_error_message(std::string_view program, std::string_view what, int error);

}  // namespace geosync
