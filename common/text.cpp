/*
 * Small helpers for parsing and building text: strict whole numbers, trimming, line ends in a
 * platform's convention, and messages for failed system calls. They keep no state of their own,
 * and trim returns a view into its argument, which must outlive it.
 */
#include "common/text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lookangle {

std::optional<std::uint32_t> whole_number(std::string_view text) noexcept {
  // Ten digits bound the sum below at 9999999999, well within 64 bits. Leading zeros count towards
  // the ten, so "00000000001" is rejected.
  if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), is_digit)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not.
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string_view trim(std::string_view text, std::string_view blanks) noexcept {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  // A character outside `blanks` exists by now, so the second search cannot fail: "  ab " gives
  // first 2, last 3 and length 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void append_text(std::string& out, std::string_view text, const TextConventions& conventions) {
  if (conventions.newline == "\n") {
    out += text;
    return;
  }
  for (auto newline = text.find('\n'); newline != std::string_view::npos;
       newline = text.find('\n')) {
    out += text.substr(0, newline);
    out += conventions.newline;
    text.remove_prefix(newline + 1);
  }
  out += text;
}

std::string to_platform_text(std::string_view text, const TextConventions& conventions) {
  std::string out;
  append_text(out, text, conventions);
  return out;
}

// Copied into a string at once, because a later strerror call may overwrite the text it returned.
std::string error_text(int error) { return std::strerror(error); }

std::string system_error_message(std::string_view program, std::string_view what, int error) {
  std::string line(program);
  line += ": ";
  line += what;
  line += " error: ";
  line += error_text(error);
  line += '\n';
  return line;
}

}  // namespace lookangle
