#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"

namespace geosync {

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

// Standard input read line by line and standard error collected in one
// buffer, over a Console. Pending error text is handed to the console before
// every wait for input, whenever a good deal of it has gathered, and on flush.
class EntryStreams {
 public:
  explicit EntryStreams(Console& console) : console_(console) {}

  Console& console() { return console_; }

  void error(std::string_view text);
  void flush_errors();

  // Reads one line into `line` (room for kLineMax characters): the characters
  // up to and including the first newline, but no more than kLineMax; the rest
  // of a longer line is what the next call gets. A carriage return directly
  // before a newline is dropped first. Returns the length, or nullopt when the
  // input ends (or fails) before a single character.
  std::optional<std::size_t> read_line(char* line);

  // The errno of the read that failed, or 0 when input simply ended.
  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  static constexpr std::size_t kFlushAt = 1U << 20;

  int peek();  // the next input byte as 0..255, or -1 at the end

  Console& console_;
  std::string errors_;
  std::array<char, 1U << 16> input_;  // left uninitialised: filled by reads only
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
};

// Obtains one angle, in degrees with north and west positive: from the
// environment variable `variable` when it is given and set (an empty value
// reads as 0), otherwise from standard input after writing "<prompt>: " to
// standard error. A text that does not parse is echoed with a caret under the
// offending character and the help text, and a new line is read from standard
// input, as often as it takes. Returns nullopt only when the input ends or
// fails while a line is awaited.
std::optional<double> read_angle(EntryStreams& io, std::string_view prompt, const char* variable);

}  // namespace geosync
