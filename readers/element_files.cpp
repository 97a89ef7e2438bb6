// Which format an element file is, told from its first bytes, and the file
// read by that format's reader (tle.cpp, omm_csv.cpp, omm_json.cpp).
#include "readers/element_files.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/byte_source.h"
#include "common/text.h"
#include "readers/element_reading.h"

namespace lookangle::sky {

using reader::is_blank_line;
using reader::is_comment_line;
using reader::kLongestLine;
using reader::Reading;
using reader::too_long_line;

namespace {

// A file of lines, CSV or TLE: which one its first line that is neither
// blank nor a comment shows.
void read_line_file(Reading& reading, const ElementReading& options) {
  // The same reader the format readers go on with, so a line taken here is gone for them. That is
  // why they are passed `line` and its number.
  SourceReader& in = reading.in();
  std::string_view line;
  SourceReader::Result result = SourceReader::Result::line;
  // Taken before each read, so it belongs to the line about to be fetched: after two comments, a
  // header on the third line is reported as 3 when counting starts at 1.
  std::size_t number = in.line();
  while (!reading.give_up("TLE line, OMM CSV header or JSON") &&
         (result = in.next_line(line)) == SourceReader::Result::line &&
         (is_blank_line(line) || is_comment_line(line))) {
    number = in.line();
  }
  // Must come before `result` is looked at: when give_up ends the loop, `result` still says line
  // and `line` is the last blank or comment, which would go on to the TLE reader.
  if (!reading.summary().refused.empty()) {
    return;  // 64 KiB of blank lines and comments
  }
  if (result == SourceReader::Result::too_long) {
    reading.refuse(too_long_line(number));
  } else if (result == SourceReader::Result::line) {
    if (reader::names_omm_column(line)) {
      reader::read_csv_file(reading, line, number);
    } else {
      reader::read_tle_file(reading, line, number, options);
    }
  }
}

}  // namespace

ElementSummary read_elements(const ByteSource& source, std::string_view source_name,
                             const ElementSink& sink, const ElementReading& options) {
  SourceReader in(source);
  ElementSummary summary;
  Reading reading(in, sink, source_name, summary);
  // The UTF-8 byte order mark is not in the blanks searched for below, so left in place it would
  // hide a JSON bracket.
  if (in.ahead(3) == "\xEF\xBB\xBF") {
    in.skip(3);
  }
  // Only looks ahead, so the chosen reader still starts at the leading blanks. For two spaces, a
  // newline and "[", `first` is 3 and the file is JSON.
  const std::string_view start = in.ahead(kLongestLine);
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (start[first] == '[' || start[first] == '{')) {
    reader::read_json_file(reading);
  } else {
    read_line_file(reading, options);
  }
  if (in.error() != 0) {
    summary.read_error = in.error();
    reading.refuse(error_text(in.error()));
  }
  if (summary.refused.empty()) {
    reading.finish();
    // With problems but no sets the file is not refused, so the problems still reach the caller.
    if (summary.sets == 0 && summary.problems == 0) {
      summary.refused = "no element sets in it";
    }
  }
  return summary;
}

ElementFile read_elements(std::string_view text, std::string_view source_name,
                          const ElementReading& options) {
  ElementFile file;
  const ElementSummary summary = read_elements(
      text_source(text), source_name,
      {[&](ElementSet&& set) { file.sets.push_back(std::move(set)); },
       [&](ElementDiagnostic&& problem) { file.problems.push_back(std::move(problem)); }},
      options);
  file.format = summary.format;
  file.refused = summary.refused;
  // The sink has collected sets as they were read, before the refusal was known. A file refused
  // after 5 sets therefore gives none, only the reason.
  if (!file.refused.empty()) {
    file.sets.clear();
    file.problems.clear();
  }
  return file;
}

}  // namespace lookangle::sky
