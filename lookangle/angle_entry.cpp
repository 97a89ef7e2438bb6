#include "angle_entry.h"

#include <cstring>

#include "angle_parse.h"

namespace geosync {

namespace {

// As many blanks as the longest caret line needs.
constexpr std::string_view kBlanks = "                             ";
static_assert(kBlanks.size() >= kLineMax);

constexpr int kCtrlZ = 0x1A;

}  // namespace

void ErrorStream::write(std::string_view text) {
  if (text.empty()) {
    return;
  }
  append_text(pending_, text, conventions_);
  at_line_start_ = text.back() == '\n';
  if (pending_.size() >= kFlushAt) {
    flush();
  }
}

void ErrorStream::write_converted(std::string_view text) {
  if (text.empty()) {
    return;
  }
  pending_ += text;
  at_line_start_ = text.back() == '\n';
  if (pending_.size() >= kFlushAt) {
    flush();
  }
}

void ErrorStream::start_line() {
  if (!at_line_start_) {
    write("\n");
  }
}

void ErrorStream::flush() {
  if (!pending_.empty()) {
    console_.write_error(pending_);
    pending_.clear();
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

std::optional<std::size_t> LineReader::read_line(std::span<char, kLineMax> line) {
  std::size_t length = 0;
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
  if (length == 0) {
    return std::nullopt;
  }
  return length;
}

std::optional<double> read_angle(const EntryStreams& io, std::string_view prompt,
                                 const char* variable) {
  std::array<char, kLineMax> line{};
  std::optional<std::size_t> length;
  // Writes what stands before a typed line (in the console's conventions) and reads the line.
  const auto ask = [&](std::string_view before) {
    io.errors.write_converted(before);
    length = io.lines.read_line(line);
    return length.has_value();
  };

  const char* value = variable != nullptr ? io.console.environment(variable) : nullptr;
  if (value != nullptr) {
    length = ::strnlen(value, kLineMax);
    std::memcpy(line.data(), value, *length);
  } else if (!ask(std::string(prompt) + ": ")) {
    return std::nullopt;
  }
  // What a rejection writes after the echo and the caret's blanks, up to and
  // including the next prompt: made on the first rejection, then reused.
  std::string after_blanks;
  for (;;) {
    const std::string_view text(line.data(), *length);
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
    io.errors.write(text);
    io.errors.write_converted(kBlanks.substr(0, parsed.end));
    if (!ask(after_blanks)) {
      return std::nullopt;
    }
  }
}

}  // namespace geosync
