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

// Standard error, collected and handed to the console in large blocks: it is
// handed over before every wait for input (so each prompt is on the screen
// before the program waits for its answer), whenever kFlushAt bytes have
// gathered, and on flush().
class ErrorStream {
 public:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

  explicit ErrorStream(Console& console);

  [[nodiscard]] const TextConventions& conventions() const { return conventions_; }

  // Appends program text, its "\n" line ends written in the console's conventions.
  void write(std::string_view text) {
    if (translate_newlines_) {
      write_translated(text);
    } else {
      write_converted(text);
    }
  }

  // Appends text that is already in the console's conventions.
  void write_converted(std::string_view text) {
    if (text.empty()) {
      return;
    }
    if (!fits(text.size())) {
      write_large(text);
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    commit(text.size(), text.back());
  }

  // Appends the answer to a rejected text in one step: `echo` (program text),
  // `blanks` blanks (at most kLineMax) and `tail` (not empty), already in the
  // console's conventions.
  void write_rejection(std::string_view echo, std::size_t blanks, std::string_view tail) {
    const std::size_t size = echo.size() + blanks + tail.size();
    if (translate_newlines_ || !fits(size)) {
      write(echo);
      write_converted(kBlanks.substr(0, blanks));
      write_converted(tail);
      return;
    }
    char* const at = buffer_.get() + used_;
    std::memcpy(at, echo.data(), echo.size());
    std::memset(at + echo.size(), ' ', blanks);
    std::memcpy(at + echo.size() + blanks, tail.data(), tail.size());
    commit(size, tail.back());
  }

  // Ends the current line unless nothing, or a whole line, was written last.
  void start_line();
  void flush();

 private:
  // The buffer starts small, enough for the prompts of an ordinary run, and
  // grows once to hold what gathers up to kFlushAt and the one piece that crosses it.
  static constexpr std::size_t kStart = std::size_t{1} << 12;
  static constexpr std::size_t kRoom = kFlushAt + kStart;

  static constexpr std::string_view kBlanks = "                             ";
  static_assert(kBlanks.size() >= kLineMax);

  // Whether `size` more bytes fit, the buffer grown when it can be.
  bool fits(std::size_t size) { return size <= capacity_ - used_ || make_room(size); }
  bool make_room(std::size_t size);

  // Counts in the `size` bytes just copied to the end of the buffer, `last`
  // the final one. It is taken from the source rather than read back from the
  // buffer, where the copy's wide stores would hold the load up.
  void commit(std::size_t size, char last) {
    used_ += size;
    at_line_start_ = last == '\n';
    if (used_ >= kFlushAt) {
      flush();
    }
  }
  void write_translated(std::string_view text);
  void write_large(std::string_view text);

  Console& console_;
  TextConventions conventions_;
  bool translate_newlines_;
  std::unique_ptr<char[]> buffer_;  // NOLINT(modernize-avoid-c-arrays): left uninitialised
  std::size_t capacity_ = kStart;
  std::size_t used_ = 0;
  bool at_line_start_ = true;
};

// Standard input split into the lines the angle entry reads, in the console's
// conventions: a carriage return directly before a newline is dropped, and
// under the DOS conventions a Ctrl-Z byte ends the input. Pending standard
// error is flushed before every read of the console.
class LineReader {
 public:
  LineReader(Console& console, ErrorStream& errors) : console_(console), errors_(errors) {}

  // Reads one line into `line`: the characters up to and including the first
  // newline, but no more than kLineMax; the rest of a longer line is what the
  // next call gets. Returns the length, or 0 when the input ends (or fails)
  // before a single character.
  std::size_t read_line(std::span<char, kLineMax> line);

  // The errno of the read that failed, or 0 when the input simply ended.
  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  int peek();  // the next input byte as 0..255, or -1 at the end

  Console& console_;
  ErrorStream& errors_;
  std::array<char, std::size_t{1} << 16> input_;  // left uninitialised: filled by reads only
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
};

// What the angle entry works with: the environment, standard input and standard error.
struct EntryStreams {
  Console& console;
  ErrorStream& errors;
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

}  // namespace geosync
