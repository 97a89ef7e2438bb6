#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lookangle {

// How a platform's text streams mark line ends and the end of input. The
// programs build their text with "\n" line ends; the I/O layer writes each
// "\n" as `newline`. On input every platform drops a carriage return that
// stands directly before a newline, and nothing else.
struct TextConventions {
  std::string_view newline;  // written for every "\n"
  bool ctrl_z_ends_input;    // a 0x1A byte ends standard input as end of file does
};

inline constexpr TextConventions kUnixText{"\n", false};
inline constexpr TextConventions kDosText{"\r\n", true};

// Appends `text` to `out` with every "\n" written as `conventions.newline`.
void append_text(std::string& out, std::string_view text, const TextConventions& conventions);

// `text` with every "\n" written as `conventions.newline`.
std::string to_platform_text(std::string_view text, const TextConventions& conventions);

// Whether `c` is an ASCII digit, '0' to '9', whatever the locale.
constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// The number that digits alone spell, at most 2³² − 1; none for anything
// else, an empty text included.
std::optional<std::uint32_t> whole_number(std::string_view text) noexcept;

// `text` without the characters of `blanks` at either end.
std::string_view trim(std::string_view text, std::string_view blanks = " \t") noexcept;

// The system's text for an errno value.
std::string error_text(int error);

// The line a program writes when a system call failed, with "\n" at its end:
// "<program>: <what> error: <the system's text for error>", `what` being
// "read" or "write".
std::string system_error_message(std::string_view program, std::string_view what, int error);

}  // namespace lookangle
