#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/console.h"

// The I/O layer of every program: standard output and standard error
// collected in blocks, and standard input split into lines, all in the
// console's text conventions.
namespace lookangle {

enum class StandardStream { output, error };

// One standard stream, collected and handed to the console in large blocks:
// whenever the threshold has gathered, before every read of standard input
// (so that a prompt, or the answer to a line, is out before the program waits
// for more), and on flush(). After the first failed write nothing more is
// written; the failure is kept for the program to report. (A failure on
// standard error cannot be reported and is not looked at.)
class StreamBuffer {
 public:
  StreamBuffer(Console& console, StandardStream stream, std::size_t flush_at);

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

  // Appends `head` (program text), `blanks` blanks (at most kMaxBlanks) and
  // `tail` (not empty, already in the console's conventions) in one step.
  // lookangle answers every rejected line so: one copy of a precomputed
  // block, which keeps a million rejected lines within a tenth of a program
  // that only copies each answer into a buffer and writes it.
  void write_with_blanks(std::string_view head, std::size_t blanks, std::string_view tail) {
    const std::size_t size = head.size() + blanks + tail.size();
    if (translate_newlines_ || !fits(size)) {
      write(head);
      write_converted(kBlanks.substr(0, blanks));
      write_converted(tail);
      return;
    }
    char* const at = buffer_.get() + used_;
    std::memcpy(at, head.data(), head.size());
    std::memset(at + head.size(), ' ', blanks);
    std::memcpy(at + head.size() + blanks, tail.data(), tail.size());
    commit(size, tail.back());
  }

  static constexpr std::size_t kMaxBlanks = 32;

  // Ends the current line unless nothing, or a whole line, was written last.
  void start_line();

  // Hands what has gathered to the console. Returns the errno of the first
  // failed write on this stream (now or before), or 0.
  int flush();

  // The errno of the first failed write, or 0.
  [[nodiscard]] int failure() const { return failure_; }

 private:
  // The buffer starts small, enough for the prompts or the one report of an
  // ordinary run, and grows once to hold what gathers up to the threshold and
  // the one piece that crosses it. It is made at the first write.
  static constexpr std::size_t kStart = std::size_t{1} << 12;

  static constexpr std::string_view kBlanks = "                                ";
  static_assert(kBlanks.size() == kMaxBlanks);

  // Whether `size` more bytes fit, the buffer grown when it can be.
  bool fits(std::size_t size) { return size <= capacity_ - used_ || make_room(size); }
  bool make_room(std::size_t size);

  // Counts in the `size` bytes just copied to the end of the buffer, `last`
  // the final one. It is taken from the source rather than read back from the
  // buffer, where the copy's wide stores would hold the load up.
  void commit(std::size_t size, char last) {
    used_ += size;
    at_line_start_ = last == '\n';
    if (used_ >= flush_at_) {
      flush();
    }
  }
  void write_translated(std::string_view text);
  void write_large(std::string_view text);
  void hand_over(std::string_view text);

  Console& console_;
  StandardStream stream_;
  TextConventions conventions_;
  bool translate_newlines_;
  std::size_t flush_at_;
  std::size_t room_;                // the grown capacity
  std::unique_ptr<char[]> buffer_;  // NOLINT(modernize-avoid-c-arrays): left uninitialised
  std::size_t capacity_ = 0;        // none until the first write
  std::size_t used_ = 0;
  bool at_line_start_ = true;
  int failure_ = 0;
};

// Standard input split into lines, in the console's conventions: a carriage
// return directly before a newline is dropped, and under the DOS conventions
// a Ctrl-Z byte ends the input. `before_read` runs before every read of the
// console, which may wait: the programs flush their pending output there.
class LineReader {
 public:
  LineReader(Console& console, std::function<void()> before_read)
      : console_(console),
        ctrl_z_ends_input_(console.conventions().ctrl_z_ends_input),
        before_read_(std::move(before_read)) {}

  // Reads the next piece of a line into `line`: the characters up to and
  // including the first newline, but no more than `line.size()`; the rest of
  // a longer line is what the next call gets. Returns the length, or 0 when
  // the input ends (or fails) before a single character.
  template <std::size_t N>
  std::size_t read_piece(std::span<char, N> line) {
    std::size_t length = 0;
    // Most lines, and the byte after them, are in the buffer already: copy up
    // to the newline, or to a CR, which the byte-wise path below decides.
    if (filled_ - next_ > line.size()) {
      const char* const from = input_.get() + next_;
      while (length < line.size() && from[length] != '\n' && from[length] != '\r') {
        line[length] = from[length];
        ++length;
      }
      next_ += length;
      if (length < line.size() && from[length] == '\n') {
        line[length++] = '\n';
        ++next_;
        return length;
      }
    }
    while (length < line.size()) {
      int c = peek();
      if (c < 0) {
        break;
      }
      ++next_;
      if (c == '\r' && peek() == '\n') {
        ++next_;
        c = '\n';
      }
      line[length++] = static_cast<char>(c);
      if (c == '\n') {
        break;
      }
    }
    return length;
  }

  // One whole line, without its line end.
  struct Line {
    bool ended = false;     // no line: the input ended (or failed) before it
    bool too_long = false;  // longer than the limit given; `text` is then empty
    std::string_view text;  // valid until the next call
  };

  // Reads the next whole line, of at most `limit` characters. The last line
  // needs no newline.
  Line read_line(std::size_t limit);

  // The errno of the read that failed, or 0 when the input simply ended.
  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  int peek() {
    if (next_ == filled_ && !refill()) {
      return -1;
    }
    return static_cast<unsigned char>(input_[next_]);
  }
  bool refill();  // false at the end of the input

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  Console& console_;
  bool ctrl_z_ends_input_;
  std::function<void()> before_read_;
  // Left uninitialised (filled by reads only) and off the stack.
  std::unique_ptr<char[]> input_{new char[kBlock]};  // NOLINT(modernize-avoid-c-arrays)
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
  std::string held_;  // a line that a block boundary cut
};

// A program's standard output and standard error. Messages go out at once,
// after the output written before them, so that both streams joined show
// them in order; the output goes in blocks.
class ProgramOutput {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  ProgramOutput(Console& console, std::string_view program);

  [[nodiscard]] const TextConventions& conventions() const { return out_.conventions(); }

  void out(std::string_view text) { out_.write(text); }

  // Writes "<program>: <line>" and a newline to standard error.
  void message(std::string_view line);

  // Writes `line` and a newline to standard error as it stands.
  void raw_message(std::string_view line);

  // Hands the output gathered so far to the console.
  void flush() { static_cast<void>(out_.flush()); }

  // Whether writing the output has failed: nothing more need be computed.
  [[nodiscard]] bool failed() const { return out_.failure() != 0; }

  // Writes what is left and closes standard output. Returns `status`, or 1
  // after a write error, which is reported.
  int finish(int status);

 private:
  Console& console_;
  std::string program_;
  StreamBuffer out_;
  StreamBuffer err_;
};

}  // namespace lookangle
