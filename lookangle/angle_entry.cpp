#include "lookangle/angle_entry.h"

#include <cstring>

#include "common/angle_parse.h"

namespace geosync {

namespace {

constexpr int kCtrlZ = 0x1A;

}  // namespace

ErrorStream::ErrorStream(Console& console)
    : console_(console),
      conventions_(console.conventions()),
      translate_newlines_(conventions_.newline != "\n"),
      buffer_(new char[kStart]) {}  // NOLINT(cppcoreguidelines-owning-memory)

bool ErrorStream::make_room(std::size_t size) {
  if (capacity_ == kRoom || size > kRoom - used_) {
    return false;
  }
  std::unique_ptr<char[]> larger(new char[kRoom]);  // NOLINT(modernize-avoid-c-arrays)
  std::memcpy(larger.get(), buffer_.get(), used_);
  buffer_ = std::move(larger);
  capacity_ = kRoom;
  return true;
}

void ErrorStream::write_translated(std::string_view text) {
  write_converted(to_platform_text(text, conventions_));
}

void ErrorStream::write_large(std::string_view text) {
  flush();
  console_.write_error(text);
  at_line_start_ = text.back() == '\n';
}

void ErrorStream::start_line() {
  if (!at_line_start_) {
    write("\n");
  }
}

void ErrorStream::flush() {
  if (used_ > 0) {
    console_.write_error(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
}

int LineReader::peek() {
  if (next_ == filled_ && !ended_) {
    errors_.flush();
    std::ptrdiff_t got = console_.read_input(input_.data(), input_.size());
    if (got < 0) {
      read_error_ = static_cast<int>(-got);
      got = 0;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    ended_ = got == 0;
  }
  if (next_ == filled_) {
    return -1;
  }
  const int c = static_cast<unsigned char>(input_[next_]);
  if (c == kCtrlZ && errors_.conventions().ctrl_z_ends_input) {
    ended_ = true;
    filled_ = next_;
    return -1;
  }
  return c;
}

std::size_t LineReader::read_line(std::span<char, kLineMax> line) {
  std::size_t length = 0;
  // Most lines, and the byte after them, are in the buffer already: copy up
  // to the newline, or to a CR or Ctrl-Z, which the byte-wise path below decides.
  if (filled_ - next_ > line.size()) {
    const char* const from = input_.data() + next_;
    while (length < line.size() && from[length] != '\n' && from[length] != '\r' &&
           from[length] != kCtrlZ) {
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

std::optional<double> ask_angle(const EntryStreams& io, std::string_view prompt,
                                 const char* variable) {
  std::array<char, kLineMax> line{};
  std::size_t length = 0;
  const char* value = variable != nullptr ? io.console.environment(variable) : nullptr;
  if (value != nullptr) {
    length = ::strnlen(value, kLineMax);
    std::memcpy(line.data(), value, length);
  } else {
    io.errors.write_converted(prompt);
    io.errors.write_converted(": ");
  }
  // What a rejection writes after the echo and the caret's blanks, up to and
  // including the next prompt: made on the first rejection, then reused.
  std::string after_blanks;
  for (bool typed = value == nullptr;; typed = true) {
    if (typed) {
      length = io.lines.read_line(line);
      if (length == 0) {
        return std::nullopt;
      }
    }
    const std::string_view text(line.data(), length);
    const AngleParse parsed = parse_angle(text);
    if (parsed.accepted) {
      return parsed.degrees;
    }
    if (after_blanks.empty()) {
      std::string block("^-----Error in input\n\n");
      block += kAngleHelp;
      block += prompt;
      block += ": ";
      after_blanks = to_platform_text(block, io.errors.conventions());
    }
    io.errors.write_rejection(text, parsed.end, after_blanks);
  }
}

}  // namespace geosync
