#include "angle_entry.h"

#include <cstring>

#include "angle_parse.h"

namespace geosync {

namespace {

// As many blanks as the longest caret line needs.
constexpr std::string_view kBlanks = "                             ";
static_assert(kBlanks.size() >= kLineMax);

void prompt_for(EntryStreams& io, std::string_view prompt) {
  io.error(prompt);
  io.error(": ");
}

// The echo of a rejected text, the caret line under it and the help text.
void report_rejection(EntryStreams& io, std::string_view text, std::size_t error_at) {
  io.error(text);
  io.error(kBlanks.substr(0, error_at));
  io.error("^-----Error in input\n\n");
  io.error(kAngleHelp);
}

}  // namespace

void EntryStreams::error(std::string_view text) {
  errors_ += text;
  if (errors_.size() >= kFlushAt) {
    flush_errors();
  }
}

void EntryStreams::flush_errors() {
  if (!errors_.empty()) {
    console_.write_error(errors_);
    errors_.clear();
  }
}

int EntryStreams::peek() {
  if (next_ == filled_ && !ended_) {
    flush_errors();
    std::ptrdiff_t got = console_.read_input(input_.data(), input_.size());
    if (got < 0) {
      read_error_ = static_cast<int>(-got);
      got = 0;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    ended_ = got == 0;
  }
  return next_ < filled_ ? static_cast<unsigned char>(input_[next_]) : -1;
}

std::optional<std::size_t> EntryStreams::read_line(char* line) {
  std::size_t length = 0;
  while (length < kLineMax) {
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

std::optional<double> read_angle(EntryStreams& io, std::string_view prompt, const char* variable) {
  std::array<char, kLineMax> line{};
  std::optional<std::size_t> length;
  const char* value = variable != nullptr ? io.console().environment(variable) : nullptr;
  if (value != nullptr) {
    length = ::strnlen(value, kLineMax);
    std::memcpy(line.data(), value, *length);
  } else {
    prompt_for(io, prompt);
    length = io.read_line(line.data());
  }
  while (length) {
    const std::string_view text(line.data(), *length);
    const AngleParse parsed = parse_angle(text);
    if (parsed.accepted) {
      return parsed.degrees;
    }
    report_rejection(io, text, parsed.end);
    prompt_for(io, prompt);
    length = io.read_line(line.data());
  }
  return std::nullopt;
}

}  // namespace geosync
