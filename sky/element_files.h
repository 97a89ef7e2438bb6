#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"
#include "sky/elements.h"

// Element files as element services serve them, read from their text.
namespace lookangle::sky {

// An entry of the file that was skipped: the file's line (from 1) where the
// entry starts, and what is wrong with it ("line 2's checksum is 3, not the
// 7 in column 69"), a message without the file's name or line.
struct ElementDiagnostic {
  std::size_t line;
  std::string what;
};

enum class ElementFormat {
  tle,       // two-line element sets, each after an optional name line
  omm_csv,   // OMM as CSV: a header naming the columns, one set a record
  omm_json,  // OMM as JSON: an array of objects
};

struct ElementFile {
  ElementFormat format = ElementFormat::tle;  // as found from the content
  std::vector<ElementSet> sets;               // the good entries, in the file's order
  std::vector<ElementDiagnostic> problems;    // the bad ones, in the file's order
  // Not empty when the file as a whole cannot be read (no JSON, a CSV header
  // without a required column, no element set at all): why, as a message
  // without the file's name. `sets` and `problems` are then empty.
  std::string refused;
};

struct ElementReading {
  // Whether a TLE line whose checksum (column 69) does not match its digits
  // is refused. Only the verification sets of SGP4, whose error cases were
  // edited by hand, need it off.
  bool tle_checksums = true;
};

// Where the entries of a file go as they are read: each good set (its
// `source` and `line` set), and each bad entry, in the file's order.
struct ElementSink {
  std::function<void(ElementSet&& set)> set;
  std::function<void(ElementDiagnostic&& problem)> problem;
};

// What reading a file came to, beside what went to the sink.
struct ElementSummary {
  ElementFormat format = ElementFormat::tle;
  std::size_t sets = 0;      // good entries handed to the sink
  std::size_t problems = 0;  // bad ones
  // Not empty when the file as a whole cannot be used, as ElementFile's
  // `refused`; what went to the sink before it is then to be dropped.
  std::string refused;
  int read_error = 0;  // the errno of a read that failed (and refused the file)
};

// Reads an element file from `source` as it comes (a UTF-8 byte-order mark
// and CR LF line ends allowed), in the format its content shows: JSON when
// its first non-blank character is "[" or "{", CSV when its first line
// (after blank lines and "#" comments) names an OMM column, TLE otherwise.
// Memory holds one line, or one JSON entry, at a time: whatever the file's
// size, the reader keeps its buffer of 128 KiB and the bad entries held
// back (below) beside what the sink keeps. A line longer than
// SourceReader::kLongestLine, JSON nested deeper than 64 or a JSON string,
// number or run of white space that long, and 64 KiB read without a TLE
// line, a CSV header or a JSON object refuse the file at once. Bad entries
// before the content shows an element file are held back (within those 64
// KiB: a few megabytes at most) and dropped if it never does. Never throws (but std::bad_alloc, and
// what the sink throws).
ElementSummary read_elements(const ByteSource& source, std::string_view source_name,
                             const ElementSink& sink, const ElementReading& options = {});

// The same for a whole text in memory, collected.
ElementFile read_elements(std::string_view text, std::string_view source_name,
                          const ElementReading& options = {});

}  // namespace lookangle::sky
