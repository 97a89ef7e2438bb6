// Horizon profiles, read as they come.
#include "readers/horizon_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace lookangle::sky {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A point's two fields, or what is wrong with the line (comment and the
// blanks about it already taken off, not empty).
struct Fields {
  std::string_view azimuth;
  std::string_view elevation;
  std::string wrong;
};

Fields fields_of(std::string_view line) {
  const auto field_end = [&](std::size_t from) {
    while (from < line.size() && !is_blank(line[from]) && line[from] != ',') {
      ++from;
    }
    return from;
  };
  const auto skip_blanks = [&](std::size_t from) {
    while (from < line.size() && is_blank(line[from])) {
      ++from;
    }
    return from;
  };
  Fields fields;
  std::size_t at = field_end(0);
  if (at == 0) {
    fields.wrong = "a comma before the azimuth";
    return fields;
  }
  fields.azimuth = line.substr(0, at);
  at = skip_blanks(at);
  bool comma = false;
  if (at < line.size() && line[at] == ',') {
    comma = true;
    at = skip_blanks(at + 1);
  }
  if (at == line.size()) {
    fields.wrong =
        comma ? "nothing after the comma" : "an azimuth alone: a point is AZIMUTH ELEVATION";
    return fields;
  }
  const std::size_t start = at;
  at = field_end(at);
  if (at == start) {
    fields.wrong = "two commas";
    return fields;
  }
  fields.elevation = line.substr(start, at - start);
  at = skip_blanks(at);
  if (at != line.size()) {
    fields.wrong = "more than AZIMUTH ELEVATION: " + quoted_field(line.substr(at));
  }
  return fields;
}

struct ReadPoint {
  HorizonPoint point;
  std::size_t line;
  bool full_turn;  // written as 360, read as 0
};

// A line's point, what is wrong with it, or why its point refuses the file
// (one of the three); the line is not empty, its comment and outer blanks
// taken off.
struct LineReading {
  HorizonPoint point{};
  std::string wrong;
  std::string refusal;
  bool full_turn = false;  // the azimuth was 360
};

// A double in a message, in the fewest digits that give it back.
std::string number_text(double value) { return shortest_text(value); }

LineReading read_line(std::string_view line) {
  LineReading reading;
  const Fields fields = fields_of(line);
  if (!fields.wrong.empty()) {
    reading.wrong = fields.wrong;
    return reading;
  }
  const auto azimuth = read_decimal(fields.azimuth);
  const auto elevation = read_decimal(fields.elevation);
  if (!azimuth) {
    reading.wrong = "the azimuth " + quoted_field(fields.azimuth) + " is not a number";
  } else if (!elevation) {
    reading.wrong = "the elevation " + quoted_field(fields.elevation) + " is not a number";
  } else if (*azimuth < 0 || *azimuth > 360) {
    reading.refusal = "the azimuth " + number_text(*azimuth) + " is outside 0 to 360";
  } else if (*elevation < -10 || *elevation > 90) {
    reading.refusal = "the elevation " + number_text(*elevation) + " is outside -10 to 90";
  } else {
    reading.point = {*azimuth == 360 ? 0.0 : *azimuth, *elevation};
    reading.full_turn = *azimuth == 360;
  }
  return reading;
}

// Of the points read[first, end), at one azimuth and in the file's order,
// the first whose elevation is not the first one's; `end` when none.
std::size_t first_conflict(const std::vector<ReadPoint>& read, std::size_t first, std::size_t end) {
  std::size_t at = first + 1;
  while (at < end && read[at].point.elevation == read[first].point.elevation) {
    ++at;
  }
  return at;
}

// Why two lines' points at one azimuth refuse the file.
std::string conflict_text(const ReadPoint& earlier, const ReadPoint& later) {
  const auto azimuth = [](const ReadPoint& p) {
    return p.full_turn ? std::string("360") : number_text(p.point.azimuth);
  };
  return "azimuth " + azimuth(later) + " at elevation " + number_text(later.point.elevation) +
         ", where line " + std::to_string(earlier.line) + " gives " + azimuth(earlier) +
         (later.full_turn != earlier.full_turn ? " (the same azimuth)" : "") + " at " +
         number_text(earlier.point.elevation) + ": give each azimuth one elevation";
}

// The points by azimuth into `file`. Points at one azimuth (360 being 0)
// are one when they give one elevation, as a profile closed at 360 does;
// two elevations at one azimuth refuse the file, at the first line in the
// file that contradicts an earlier one.
void keep_distinct(std::vector<ReadPoint> read, HorizonFile& file) {
  // Stable: the points of one azimuth stay in the file's order.
  std::stable_sort(read.begin(), read.end(), [](const ReadPoint& a, const ReadPoint& b) {
    return a.point.azimuth < b.point.azimuth;
  });
  const ReadPoint* conflict = nullptr;
  const ReadPoint* earlier = nullptr;
  for (std::size_t i = 0; i < read.size();) {
    std::size_t end = i + 1;
    while (end < read.size() && read[end].point.azimuth == read[i].point.azimuth) {
      ++end;
    }
    const std::size_t at = first_conflict(read, i, end);
    if (at < end && (conflict == nullptr || read[at].line < conflict->line)) {
      conflict = &read[at];
      earlier = &read[i];
    }
    file.points.push_back(read[i].point);
    i = end;
  }
  if (conflict != nullptr) {
    file.refused = conflict_text(*earlier, *conflict);
    file.refused_line = conflict->line;
    file.points.clear();
  }
}

// The lines of a horizon file in turn. Bad lines before the first that
// reads as a point (within 64 KiB) are held back: a file that is no profile
// is refused as that alone.
class HorizonLines {
 public:
  HorizonLines(HorizonFile& file, const HorizonProblemSink& problem)
      : file_(file), problem_(problem) {}

  // Takes the line `number` (without its comment and outer blanks, not
  // empty), `offset` bytes into the file after it; false when that refuses
  // the file at once.
  bool take(std::size_t number, std::string_view line, std::uint64_t offset) {
    LineReading reading = read_line(line);
    if (!reading.wrong.empty()) {
      ++file_.bad_lines;
      if (point_seen_) {
        problem_(number, std::move(reading.wrong));
        return true;
      }
      held_.emplace_back(number, std::move(reading.wrong));
      if (offset <= SourceReader::kLongestLine) {
        return true;
      }
      file_.refused = "not a horizon profile: no AZIMUTH ELEVATION line in its first " +
                      std::to_string(SourceReader::kLongestLine) + " bytes";
      file_.refused_line = 0;
      return false;
    }
    if (!point_seen_) {
      point_seen_ = true;
      tell_held();
    }
    if (!reading.refusal.empty() && file_.refused.empty()) {
      file_.refused = reading.refusal;  // the first; the bad lines are still read
      file_.refused_line = number;
    } else if (reading.refusal.empty()) {
      read_.push_back({reading.point, number, reading.full_turn});
    }
    return true;
  }

  // After the last line: the held lines are told even so.
  void tell_held() {
    for (auto& [at, what] : held_) {
      problem_(at, std::move(what));
    }
    held_.clear();
  }

  std::vector<ReadPoint>& points() { return read_; }

 private:
  HorizonFile& file_;
  const HorizonProblemSink& problem_;
  std::vector<ReadPoint> read_;
  std::vector<std::pair<std::size_t, std::string>> held_;
  bool point_seen_ = false;
};

}  // namespace

HorizonFile read_horizon(const ByteSource& source, const HorizonProblemSink& problem) {
  HorizonFile file;
  SourceReader in(source);
  if (in.ahead(3) == "\xEF\xBB\xBF") {
    in.skip(3);
  }
  HorizonLines lines(file, problem);
  std::string_view text;
  for (;;) {
    const std::size_t number = in.line();
    const SourceReader::Result result = in.next_line(text);
    if (result == SourceReader::Result::end) {
      break;
    }
    if (result == SourceReader::Result::too_long) {
      file.refused = "the line is longer than " + std::to_string(SourceReader::kLongestLine) +
                     " bytes, which no line of a horizon profile is";
      file.refused_line = number;
      return file;
    }
    const std::string_view line = trim(text.substr(0, text.find('#')));
    if (!line.empty() && !lines.take(number, line, in.offset())) {
      return file;
    }
  }
  lines.tell_held();
  if (in.error() != 0) {
    file.read_error = in.error();
    file.refused = error_text(in.error());
    return file;
  }
  if (!file.refused.empty()) {
    return file;
  }
  keep_distinct(std::move(lines.points()), file);
  if (file.refused.empty() && file.points.size() < 2) {
    file.refused = "a horizon needs two points or more at distinct azimuths, and the file has " +
                   std::to_string(file.points.size());
    file.points.clear();
  }
  return file;
}

HorizonFile read_horizon(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string>> problems;
  HorizonFile file = read_horizon(text_source(text), [&](std::size_t line, std::string what) {
    problems.emplace_back(line, std::move(what));
  });
  file.problems = std::move(problems);
  return file;
}

}  // namespace lookangle::sky
