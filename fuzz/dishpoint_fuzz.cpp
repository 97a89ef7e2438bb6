// Drives dishpoint over a stand-in console with arbitrary command lines or
// batch input, and checks what every run must keep to: the exit status, no
// report after a usage error, and one well-formed error line per bad batch
// line, in order.
//
// Input layout: a flags byte (bit 0: batch mode, bits 1-2: the format; in
// batch mode bits 3-4 the --separator, none or ",", ";", tab, and bit 5
// --columns), then in batch mode the bytes per read and standard input
// (headers, quoted fields and separators of its own); otherwise the
// arguments, separated by NUL bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"
#include "fuzz/fuzz_support.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  fuzz::Bytes bytes(data, size);
  const std::uint8_t flags = bytes.byte();
  const char* formats[] = {"csv", "json", "text", "csv"};
  FakeConsole console;
  std::vector<std::string> owned;
  if ((flags & 1U) != 0) {
    owned = {"--batch", "--format", formats[(flags >> 1U) & 3U]};
    const char* separators[] = {nullptr, "--separator=,", "--separator=;", "--separator=tab"};
    if (const char* separator = separators[(flags >> 3U) & 3U]; separator != nullptr) {
      owned.emplace_back(separator);
    }
    if ((flags & 32U) != 0) {
      owned.emplace_back("--columns=id,satellite,longitude,latitude,height");
    }
    if (const std::uint8_t chunk = bytes.byte(); chunk != 0) {
      console.chunk = chunk;
    }
    console.input = bytes.rest();
  } else {
    std::string_view rest = bytes.rest();
    while (!rest.empty()) {
      const auto end = rest.find('\0');
      owned.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    console.variables = {{"ICBM_LONG", "75W"}, {"ICBM_LAT", "40N"}};
  }
  const std::vector<std::string_view> args(owned.begin(), owned.end());
  const int status = lookangle::dish::run_dishpoint(console, args);
  check(status >= 0 && status <= 2, "exit status 0, 1 or 2");
  if (status == 2) {
    check(console.output_writes == 0, "nothing on standard output after a usage error");
    check(console.errors.ends_with("\nTry 'dishpoint --help'.\n"), "usage errors end in the hint");
  }
  if (status == 0) {
    // A good run may add notes (the order a site of two bare numbers was
    // read in, why there is no magnetic azimuth), each a line of its own,
    // but never the usage hint; a look answers on standard output (a
    // batch of no lines has no answer).
    check((flags & 1U) != 0 || console.output_writes > 0, "a good look answers on standard output");
    std::string_view notes = console.errors;
    while (!notes.empty()) {
      const auto end = notes.find('\n');
      check(end != std::string_view::npos, "a note ends its line");
      check(notes.starts_with("dishpoint: "), "a note names the program");
      notes.remove_prefix(end + 1);
    }
  }
  if ((flags & 1U) != 0) {
    check(status != 2, "a batch has no usage error");
    std::size_t previous = 0;
    std::string_view errors = console.errors;
    while (!errors.empty()) {
      const auto end = errors.find('\n');
      const std::string_view line = errors.substr(0, end);
      check(line.starts_with("dishpoint: line "), "batch errors name their line");
      const std::size_t number = std::strtoul(std::string(line.substr(16)).c_str(), nullptr, 10);
      check(number > previous, "batch errors in input order");
      previous = number;
      errors.remove_prefix(end + 1);
    }
    check((status == 1) == !console.errors.empty(), "status 1 exactly when a line was bad");
    if (((flags >> 1U) & 3U) == 1) {
      // JSON: every record, good or bad, starts with its line's number, in order.
      std::size_t last = 0;
      std::string_view records = console.output;
      while (!records.empty()) {
        const auto end = records.find('\n');
        const std::string_view record = records.substr(0, end);
        check(record.starts_with("{\"line\":"), "every JSON record has its line first");
        const std::size_t number = std::strtoul(std::string(record.substr(8)).c_str(), nullptr, 10);
        check(number > last, "records in input order");
        last = number;
        records.remove_prefix(end == std::string_view::npos ? records.size() : end + 1);
      }
    }
  }
  return 0;
}
