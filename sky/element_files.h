#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Reads a whole element file (its bytes as read, a UTF-8 byte-order mark and
// CR LF line ends allowed) in the format its content shows: JSON when its
// first non-blank character is "[" or "{", CSV when its first line (after
// blank lines and "#" comments) names an OMM column, TLE otherwise. Each set
// records `source_name` and the line where its entry starts. Never throws
// (but std::bad_alloc).
ElementFile read_elements(std::string_view text, std::string_view source_name,
                          const ElementReading& reading = {});

}  // namespace lookangle::sky
