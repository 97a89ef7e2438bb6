#include "lookangle/angle_entry.h"

#include <cstring>

#include "common/angle_parse.h"

namespace lookangle {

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
      length = io.lines.read_piece(std::span<char, kLineMax>(line));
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
    io.errors.write_with_blanks(text, parsed.end, after_blanks);
  }
}

}  // namespace lookangle
