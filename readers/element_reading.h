#pragma once

// What the element readers share, inside readers/: the text helpers, one
// file's reading on its way to the sink, and each format's reader, which
// element_files.cpp picks by the file's first bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/text.h"
#include "readers/element_files.h"

namespace lookangle::sky::reader {

bool is_blank(char c);  // a space or a tab
bool is_blank_line(std::string_view line);
bool is_comment_line(std::string_view line);  // "#" first after blanks

// Text from the file as a name or an identifier: trimmed of blanks, a tab
// inside as a blank, and each control character (C0, DEL, C1) and each byte
// that is not well-formed UTF-8 as U+FFFD, so that it can be printed as it is.
std::string clean_text(std::string_view raw);

// A double in a message, in the fewest digits that give it back.
std::string number_text(double value);

// A classification letter (U, C, S, ...), upper-cased; blank is U.
std::optional<char> classification_of(std::string_view text);

// The most revolutions a day an element set may give.
inline constexpr double kMostMeanMotion = 20;

// The elements' own limits, whatever the form: what SGP4 can start from.
// Every number finite; the mean motion above 0 and at most kMostMeanMotion,
// the eccentricity 0 to below 1, the inclination 0 to 180 degrees.
std::string range_error(const ElementSet& set);

// Bytes a line may have at the most, and what is read before a file that has
// shown no element file is refused.
inline constexpr std::size_t kLongestLine = SourceReader::kLongestLine;

// One file's reading: the sets and problems on their way to the sink, and
// whether the content has shown itself an element file yet.
class Reading {
 public:
  Reading(SourceReader& in, const ElementSink& sink, std::string_view source_name,
          ElementSummary& summary)
      : in_(in),
        sink_(sink),
        source_name_(std::make_shared<const std::string>(source_name)),
        summary_(summary) {}

  SourceReader& in() { return in_; }
  ElementSummary& summary() { return summary_; }

  void set(ElementSet&& set) {
    confirm();
    ++summary_.sets;
    set.source = source_name_;
    sink_.set(std::move(set));
  }

  void problem(std::size_t line, std::string what) {
    ++summary_.problems;
    if (confirmed_) {
      sink_.problem({line, std::move(what)});
    } else {
      held_.push_back({line, std::move(what)});
    }
  }

  // The content is an element file's: the problems held back go out.
  void confirm() {
    if (!confirmed_) {
      confirmed_ = true;
      for (ElementDiagnostic& problem : held_) {
        sink_.problem(std::move(problem));
      }
      held_.clear();
      held_.shrink_to_fit();
    }
  }

  // Whether 64 KiB have gone by and the content has not shown an element
  // file: then it is refused, `what` saying what was looked for.
  bool give_up(std::string_view what) {
    if (confirmed_ || in_.offset() <= kLongestLine) {
      return false;
    }
    refuse("not an element file (TLE, OMM CSV or OMM JSON): no " + std::string(what) +
           " in its first " + std::to_string(kLongestLine) + " bytes");
    return true;
  }

  void refuse(std::string why) {
    if (summary_.refused.empty()) {
      summary_.refused = std::move(why);
    }
  }

  // At the end: the held-back problems go out even so.
  void finish() { confirm(); }

 private:
  SourceReader& in_;
  const ElementSink& sink_;
  std::shared_ptr<const std::string> source_name_;
  ElementSummary& summary_;
  bool confirmed_ = false;
  std::vector<ElementDiagnostic> held_;
};

// The message of line `line` being longer than kLongestLine.
std::string too_long_line(std::size_t line);

// The TLE file from its first line that is neither blank nor a comment on.
void read_tle_file(Reading& reading, std::string_view first, std::size_t first_number,
                   const ElementReading& options);

// Whether a line, the first that is not blank or a comment, names an OMM column.
bool names_omm_column(std::string_view line);

// The CSV file from its header, the first line that is neither blank nor a comment.
void read_csv_file(Reading& reading, std::string_view first, std::size_t first_number);

// The OMM JSON file: an array of objects, or one object.
void read_json_file(Reading& reading);

}  // namespace lookangle::sky::reader
