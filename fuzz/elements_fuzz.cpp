// Reads arbitrary bytes as an element file, and checks what every reading
// must keep to: a refused file has no sets and no problems, every other file
// has one or the other; each problem and set names a line of the text; each
// set's elements are within SGP4's limits, its name printable UTF-8, and its
// epoch written by format_time reads back. Reading without TLE checksums
// loses no set. Read in pieces of a few bytes, as a file comes, the text
// gives the same sets and problems as whole. Each set is propagated, at its epoch and from a
// minute to a century either side of it: every state is an error condition or finite numbers.
// The first line is also read as a time, and what
// parse_time accepts must be written and read back as the same instant (to the millisecond).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/utf8.h"
#include "fuzz/fuzz_support.h"
#include "readers/element_files.h"
#include "sky/sgp4.h"
#include "sky/time.h"

namespace {

using lookangle::sky::ElementDiagnostic;
using lookangle::sky::ElementFile;
using lookangle::sky::ElementSet;
using lookangle::sky::format_time;
using lookangle::sky::Instant;
using lookangle::sky::parse_time;

using fuzz::check;

bool printable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = lookangle::utf8_length(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      return false;
    }
    at += length;
  }
  return true;
}

bool reads_back(Instant t) {
  const std::string text = format_time(t);
  const auto back = parse_time(text);
  return back.error.empty() &&
         std::fabs(back.instant.unix_seconds - t.unix_seconds) <= 0.0005 + 1e-6 &&
         format_time(back.instant) == text;
}

void check_set(const ElementSet& set, std::size_t lines) {
  check(set.line >= 1 && set.line <= lines, "a set's line is a line of the text");
  check(set.source != nullptr && *set.source == "fuzz", "a set records its source");
  check(set.mean_motion > 0 && set.mean_motion <= 20, "mean motion positive, 20 at most");
  check(set.eccentricity >= 0 && set.eccentricity < 1, "eccentricity 0 to below 1");
  check(set.inclination >= 0 && set.inclination <= 180, "inclination 0 to 180");
  for (const double value : {set.raan, set.argument_of_perigee, set.mean_anomaly, set.bstar,
                             set.mean_motion_dot, set.mean_motion_ddot}) {
    check(std::isfinite(value), "elements finite");
  }
  check(printable(set.name) && printable(set.cospar), "names printable UTF-8");
  check(set.name.empty() || (set.name.front() != ' ' && set.name.back() != ' '), "names trimmed");
  check(std::isfinite(set.epoch.unix_seconds) && reads_back(set.epoch), "epoch reads back");
}

bool finite(const lookangle::sky::Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A set read is one SGP4 starts from or refuses, and no time gives a state
// that is not finite numbers.
void check_propagation(const ElementSet& set) {
  const lookangle::sky::Sgp4Init init = lookangle::sky::sgp4_init(set);
  if (!init.ok()) {
    return;
  }
  constexpr double kCentury = 36525.0 * 1440;  // minutes
  for (const double minutes : {0.0, 1.0, -1.0, 1440.0, -1440.0, 525960.0, kCentury, -kCentury}) {
    const lookangle::sky::Sgp4Result result = lookangle::sky::propagate(init.propagator, minutes);
    check(!result.ok() || (finite(result.state.position_km) && finite(result.state.velocity_km_s)),
          "a propagated state is finite numbers");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Bytes(data, size).rest();
  std::size_t lines = 1;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  const ElementFile file = lookangle::sky::read_elements(text, "fuzz");
  if (!file.refused.empty()) {
    check(file.sets.empty() && file.problems.empty(), "a refused file has nothing else");
  } else {
    check(!file.sets.empty() || !file.problems.empty(), "a file not refused has sets or problems");
  }
  for (const auto& problem : file.problems) {
    check(problem.line >= 1 && problem.line <= lines, "a problem's line is a line of the text");
    check(!problem.what.empty(), "a problem says what is wrong");
  }
  for (const ElementSet& set : file.sets) {
    check_set(set, lines);
    check_propagation(set);
  }
  const ElementFile unchecked = lookangle::sky::read_elements(
      text, "fuzz", lookangle::sky::ElementReading{.tle_checksums = false});
  check(unchecked.sets.size() >= file.sets.size(), "no checksums lose no set");

  std::vector<ElementSet> sets;
  std::vector<ElementDiagnostic> problems;
  const auto pieces = lookangle::sky::read_elements(
      lookangle::text_source(text, 1 + size % 7), "fuzz",
      {[&](ElementSet&& set) { sets.push_back(std::move(set)); },
       [&](ElementDiagnostic&& problem) { problems.push_back(std::move(problem)); }});
  check(pieces.refused == file.refused, "in pieces, the same refusal");
  if (file.refused.empty()) {
    check(sets.size() == file.sets.size() && problems.size() == file.problems.size(),
          "in pieces, as many sets and problems");
    for (std::size_t i = 0; i < sets.size() && i < file.sets.size(); ++i) {
      check(sets[i].line == file.sets[i].line && sets[i].norad == file.sets[i].norad &&
                sets[i].name == file.sets[i].name,
            "in pieces, the same sets");
    }
    for (std::size_t i = 0; i < problems.size() && i < file.problems.size(); ++i) {
      check(problems[i].line == file.problems[i].line && problems[i].what == file.problems[i].what,
            "in pieces, the same problems");
    }
  }

  const auto time = parse_time(text.substr(0, text.find('\n')));
  if (time.error.empty()) {
    check(reads_back(time.instant), "an accepted time reads back");
  } else {
    check(time.instant.unix_seconds == 0, "a refused time is no instant");
  }
  return 0;
}
