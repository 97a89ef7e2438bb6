/*
 * Buffers a program's standard streams over a Console: StreamBuffer gathers text and hands it on
 * in pieces, LineReader cuts input blocks into lines, and ProgramOutput joins the output and error
 * streams under one exit status. The first output error is kept and returned by flush(), so
 * finish() belongs last: it flushes, closes standard output and turns a late error into status 1.
 */
#include "common/io.h"

#include <algorithm>

namespace lookangle {

namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

StreamBuffer::StreamBuffer(Console& console, StandardStream stream, std::size_t flush_at)
    : console_(console),
      stream_(stream),
      conventions_(console.conventions()),
      translate_newlines_(conventions_.newline != "\n"),
      flush_at_(flush_at),
      room_(flush_at + kStart) {}

bool StreamBuffer::make_room(std::size_t size) {
  if (!buffer_) {
    // Made at the first write: a stream that is never written costs none.
    buffer_.reset(new char[kStart]);  // NOLINT(cppcoreguidelines-owning-memory)
    capacity_ = kStart;
    if (size <= kStart) {
      return true;
    }
  }
  // The buffer grows at most once, straight to room_. On false the used_ bytes already held stay
  // as they were.
  if (capacity_ == room_ || size > room_ - used_) {
    return false;
  }
  std::unique_ptr<char[]> larger(new char[room_]);  // NOLINT(modernize-avoid-c-arrays)
  std::memcpy(larger.get(), buffer_.get(), used_);
  buffer_ = std::move(larger);
  capacity_ = room_;
  return true;
}

void StreamBuffer::write_translated(std::string_view text) {
  write_converted(to_platform_text(text, conventions_));
}

void StreamBuffer::hand_over(std::string_view text) {
  // After the first failed write later text is dropped, and failure_ keeps that first errno.
  if (failure_ != 0) {
    return;
  }
  if (stream_ == StandardStream::output) {
    failure_ = console_.write_output(text);
  } else {
    console_.write_error(text);
  }
}

void StreamBuffer::write_large(std::string_view text) {
  // What is already buffered must go first to keep the order. The text must not be empty, as
  // back() is read below.
  flush();
  hand_over(text);
  at_line_start_ = text.back() == '\n';
}

void StreamBuffer::start_line() {
  if (!at_line_start_) {
    write("\n");
  }
}

int StreamBuffer::flush() {
  if (used_ > 0) {
    hand_over(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  return failure_;
}

bool LineReader::refill() {
  if (ended_) {
    return false;
  }
  if (before_read_) {
    before_read_();
  }
  // This overwrites the block, so read_line() refills only once the block is used up, and a line
  // handed out from it lasts no longer than that.
  std::ptrdiff_t got = console_.read_input(input_.get(), kBlock);
  if (got < 0) {
    read_error_ = static_cast<int>(-got);
    got = 0;
  }
  next_ = 0;
  filled_ = static_cast<std::size_t>(got);
  ended_ = got == 0;
  if (ctrl_z_ends_input_) {
    const char* const begin = input_.get();
    const char* const end = begin + filled_;
    const char* const at = std::find(begin, end, kCtrlZ);
    if (at != end) {
      // Bytes before the Ctrl-Z still count: of "ab", Ctrl-Z, "cd", two are kept. When it comes
      // first, none are and refill() returns false.
      filled_ = static_cast<std::size_t>(at - begin);
      ended_ = true;  // nothing after the Ctrl-Z is read
    }
  }
  return filled_ > 0;
}

namespace {

// A line read whole, without the CR of a CR LF line end, or too long.
LineReader::Line whole_line(std::string_view text, std::size_t limit) {
  if (text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  if (text.size() > limit) {
    return {.ended = false, .too_long = true, .text = {}};
  }
  return {.ended = false, .too_long = false, .text = text};
}

}  // namespace

LineReader::Line LineReader::read_line(std::size_t limit) {
  held_.clear();
  bool overflowed = false;
  bool any = false;
  for (;;) {
    if (next_ == filled_ && !refill()) {
      if (!any) {
        return {.ended = true, .too_long = false, .text = {}};
      }
      break;  // a last line without a newline
    }
    any = true;
    const char* const from = input_.get() + next_;
    const std::size_t available = filled_ - next_;
    const auto* const newline = static_cast<const char*>(std::memchr(from, '\n', available));
    const std::size_t piece =
        newline != nullptr ? static_cast<std::size_t>(newline - from) : available;
    // held_ is also empty after an overflow, so without the overflowed test the tail of an
    // overlong line would pass for a line of its own.
    if (newline != nullptr && held_.empty() && !overflowed) {
      // The usual case: the whole line within the block.
      next_ += piece + 1;
      return whole_line(std::string_view(from, piece), limit);
    }
    // One byte of room beyond the limit for the CR of a CR LF line end.
    if (!overflowed && held_.size() + piece > limit + 1) {
      overflowed = true;
      held_.clear();
    }
    if (!overflowed) {
      held_.append(from, piece);
    }
    next_ += piece;
    if (newline != nullptr) {
      ++next_;
      break;
    }
  }
  return overflowed ? Line{.ended = false, .too_long = true, .text = {}} : whole_line(held_, limit);
}

ProgramOutput::ProgramOutput(Console& console, std::string_view program)
    : console_(console),
      program_(program),
      out_(console, StandardStream::output, kBlock),
      err_(console, StandardStream::error, kBlock) {}

void ProgramOutput::message(std::string_view line) {
  std::string text = program_;
  text += ": ";
  text += line;
  raw_message(text);
}

void ProgramOutput::raw_message(std::string_view line) {
  // Output written earlier thus reaches the console before the message. An error here is not lost:
  // failure_ keeps it for finish().
  static_cast<void>(out_.flush());
  err_.write(line);
  err_.write("\n");
  static_cast<void>(err_.flush());
}

int ProgramOutput::finish(int status) {
  int error = out_.flush();
  if (error == 0) {
    error = console_.close_output();
  }
  if (error != 0) {
    err_.write(system_error_message(program_, "write", error));
    static_cast<void>(err_.flush());
    return 1;
  }
  return status;
}

}  // namespace lookangle
