#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/io.h"

namespace lookangle {

// At most this many characters of a line or an environment value are parsed.
inline constexpr std::size_t kLineMax = 29;

// The help text written after every rejected angle.
inline constexpr std::string_view kAngleHelp =
    "Format: {-}<deg>{NSEW}\n"
    "<deg> ::= integer or real\n\n"
    "Or..  : {-}<deg>:<min>{NSEW}\n"
    "<deg> ::= integer\n"
    "<min> ::= integer or real\n\n"
    "Or..  : {-}<deg>:<min>:<sec>{NSEW}\n"
    "<deg> ::= integer\n"
    "<min> ::= integer\n"
    "<sec> ::= integer or real\n\n"
    "Items in braces are optional\n\n";

// Standard error is handed to the console once this much has gathered (and
// before every read of standard input).
inline constexpr std::size_t kErrorFlushAt = std::size_t{1} << 20;
static_assert(kLineMax <= StreamBuffer::kMaxBlanks);

// What the angle entry works with: the environment, standard input and standard error.
struct EntryStreams {
  Console& console;
  StreamBuffer& errors;
  LineReader& lines;
};

// Obtains one angle, in degrees with north and west positive: from the
// environment variable `variable` when it is given and set (an empty value
// reads as 0), otherwise from standard input after writing "<prompt>: " to
// standard error. A text that does not parse is echoed with a caret under the
// offending character and the help text, and a new line is read from standard
// input, as often as it takes. Returns nullopt only when the input ends or
// fails while a line is awaited.
std::optional<double> ask_angle(const EntryStreams& io, std::string_view prompt,
                                const char* variable);

}  // namespace lookangle
