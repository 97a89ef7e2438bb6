// Drives a whole lookangle run through its console with arbitrary standard
// input, environment values, read sizes and switch, and checks the run
// against an independent model of the line input, plus properties of every
// parsed text.
//
// Input layout: flags (bit 0: "-i", bit 1: ICBM_LONG set, bit 2: ICBM_LAT set,
// bit 3: the input ends in a read error, bit 4: the DOS text conventions),
// bytes per read (0: as many as asked),
// then the length and bytes of each variable's value, then standard input.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/angle_parse.h"
#include "common/text.h"
#include "fake_console.h"
#include "fuzz/fuzz_support.h"
#include "lookangle/angle_entry.h"
#include "lookangle/program.h"
#include "lookangle/report.h"

namespace {

using fuzz::check;

bool ends_like_north(int c) {
  return c == -1 || c == '\n' || c == 'N' || c == 'n' || c == 'W' || c == 'w';
}
bool ends_like_south(int c) { return c == 'E' || c == 'e' || c == 'S' || c == 's'; }

// Properties of one parse: an accepted value is finite, and the leading minus
// and the letter only ever flip the sign of what the number alone gives; a
// rejection points at a character of the text that cannot end a number.
void check_parse(std::string_view text, const lookangle::AngleParse& parsed) {
  check(parsed.end <= text.size(), "parse ends within the text");
  const int at = parsed.end < text.size() ? static_cast<unsigned char>(text[parsed.end]) : -1;
  if (!parsed.accepted) {
    check(at != -1 && !ends_like_north(at) && !ends_like_south(at),
          "caret under a character that does not fit");
    return;
  }
  check(std::isfinite(parsed.degrees), "accepted angle is finite");
  check(ends_like_north(at) || ends_like_south(at),
        "accepted angle ends at a letter, newline or the end");
  const bool minus = !text.empty() && text[0] == '-';
  const std::size_t from = minus ? 1 : 0;
  const auto number = lookangle::parse_angle(text.substr(from, parsed.end - from));
  check(number.accepted && number.end == parsed.end - from, "the number alone parses");
  const bool flip = minus != ends_like_south(at);
  const double expected = flip ? -number.degrees : number.degrees;
  check(std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(parsed.degrees),
        "sign follows the leading minus and the letter");
}

// Standard input as the program must see it: cut at the first Ctrl-Z under
// the DOS conventions, a carriage return directly before a newline dropped,
// then lines of at most 29 characters.
class LineModel {
 public:
  LineModel(std::string_view raw, bool dos) {
    if (dos) {
      raw = raw.substr(0, raw.find('\x1A'));
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) {
        text_ += raw[i];
      }
    }
  }
  std::optional<std::string> next() {
    if (at_ == text_.size()) {
      return std::nullopt;
    }
    const auto newline = text_.find('\n', at_);
    const std::size_t end = std::min(
        {at_ + lookangle::kLineMax, newline == std::string::npos ? text_.size() : newline + 1});
    std::string line = text_.substr(at_, end - at_);
    at_ = end;
    return line;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::uint8_t flags = bytes.byte();
  const bool ask_observer = (flags & 1U) != 0;
  FakeConsole console;
  if (const std::uint8_t chunk = bytes.byte(); chunk != 0) {
    console.chunk = chunk;
  }
  const std::array<const char*, 2> names{"ICBM_LONG", "ICBM_LAT"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string value(bytes.take(bytes.byte() % 40U));
    value = value.substr(0, value.find('\0'));  // an environment holds C strings
    if ((flags & (2U << i)) != 0) {
      console.variables[names[i]] = value;
    }
  }
  console.input = bytes.rest();
  if ((flags & 8U) != 0) {
    console.read_failure = EIO;
  }
  const bool dos = (flags & 16U) != 0;
  console.text = dos ? lookangle::kDosText : lookangle::kUnixText;

  // What the run must write, worked out from the model.
  const auto questions = lookangle::lookangle_questions(ask_observer);
  LineModel lines(console.input, dos);
  std::string errors;
  std::array<double, 3> angles{};
  int status = 0;
  for (std::size_t q = 0; q < questions.size() && status == 0; ++q) {
    std::optional<std::string> text;
    const auto found = questions[q].variable != nullptr
                           ? console.variables.find(std::string_view(questions[q].variable))
                           : console.variables.end();
    if (found != console.variables.end()) {
      text = found->second.substr(0, lookangle::kLineMax);
    } else {
      errors += std::string(questions[q].prompt) + ": ";
      text = lines.next();
    }
    for (;;) {
      if (!text) {
        const bool cut_by_ctrl_z = dos && console.input.find('\x1A') != std::string::npos;
        errors += console.read_failure != 0 && !cut_by_ctrl_z
                      ? std::string("\nlookangle: read error: ") + std::strerror(EIO) + "\n"
                      : "\nlookangle: input ended before all three angles were given\n";
        status = 1;
        break;
      }
      const auto parsed = lookangle::parse_angle(*text);
      check_parse(*text, parsed);
      if (parsed.accepted) {
        angles[q] = parsed.degrees;
        break;
      }
      errors += *text + std::string(parsed.end, ' ') + "^-----Error in input\n\n";
      errors += lookangle::kAngleHelp;
      errors += std::string(questions[q].prompt) + ": ";
      text = lines.next();
    }
  }

  const std::array<const char*, 2> argv{"lookangle", ask_observer ? "-i" : "-I"};
  check(lookangle::run_lookangle(console, 2, argv.data()) == status, "exit status");
  check(console.errors == lookangle::to_platform_text(errors, console.text),
        "standard error as the model has it");
  if (status == 0) {
    check(console.output_writes == 1, "report written once");
    check(console.errors_at_output == console.errors, "report written after all of standard error");
    check(console.output ==
              lookangle::to_platform_text(
                  lookangle::look_angle_report({angles[0], angles[1], angles[2]}), console.text),
          "report");
  } else {
    check(console.output_writes == 0, "no report without three angles");
  }
  return 0;
}
