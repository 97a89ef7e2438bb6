#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "readers/element_reading.h"
#include "readers/omm.h"

namespace lookangle::sky::reader {

namespace {

// RFC 4180 records: fields between commas, a field in double quotes holding
// commas, line ends and doubled quotes. Blanks around a field are dropped.
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;   // where the record starts
  bool unclosed = false;  // a quoted field ran to the end of the data
  bool comment = false;   // the line starts with "#"
};

// Builds a record from its lines, one at a time.
class CsvRecordBuilder {
 public:
  void start(CsvRecord& record, std::size_t line) {
    record = CsvRecord{};
    record.line = line;
    field_.clear();
    at_field_start_ = true;
    in_quotes_ = false;
    first_line_ = true;
  }

  // Feeds the record's next line (without its line end); true when the
  // record is whole, false when a quoted field goes on to the next line.
  bool feed(std::string_view line, CsvRecord& record) {
    if (first_line_) {
      record.comment = trim(line).starts_with('#');
      first_line_ = false;
    }
    for (std::size_t at = 0; at < line.size(); ++at) {
      const char c = line[at];
      if (in_quotes_) {
        if (c != '"') {
          field_ += c;
        } else if (at + 1 < line.size() && line[at + 1] == '"') {
          field_ += '"';
          ++at;
        } else {
          in_quotes_ = false;
        }
      } else if (at_field_start_ && is_blank(c)) {
        continue;
      } else if (at_field_start_ && c == '"') {
        in_quotes_ = true;
        at_field_start_ = false;
      } else if (c == ',') {
        record.fields.emplace_back(trim(field_));
        field_.clear();
        at_field_start_ = true;
      } else {
        field_ += c;
        at_field_start_ = false;
      }
    }
    if (in_quotes_) {
      field_ += '\n';
      return false;
    }
    record.fields.emplace_back(trim(field_));
    return true;
  }

  // The data ended inside a quoted field.
  void end(CsvRecord& record) {
    record.unclosed = true;
    record.fields.push_back(std::move(field_));
  }

 private:
  std::string field_;
  bool at_field_start_ = true;
  bool in_quotes_ = false;
  bool first_line_ = true;
};

// Reads records from `in`, the first starting with the line given.
class CsvReader {
 public:
  CsvReader(Reading& reading, std::string_view first, std::size_t first_number)
      : reading_(reading), first_(first), first_number_(first_number) {}

  // The next record; false at the end of the data, or when it was refused.
  bool next(CsvRecord& record) {
    SourceReader& in = reading_.in();
    std::string_view line;
    std::size_t number = in.line();
    bool have = false;
    if (first_number_ != 0) {
      line = first_;
      number = first_number_;
      first_number_ = 0;
      have = true;
    } else {
      const auto result = in.next_line(line);
      if (result == SourceReader::Result::too_long) {
        reading_.refuse(too_long_line(number));
        return false;
      }
      have = result == SourceReader::Result::line;
    }
    if (!have) {
      return false;
    }
    builder_.start(record, number);
    std::size_t size = line.size();
    while (!builder_.feed(line, record)) {
      number = in.line();
      const auto result = in.next_line(line);
      size += line.size() + 1;
      if (result == SourceReader::Result::too_long || size > kLongestLine) {
        reading_.refuse("the record from line " + std::to_string(record.line) + " is longer than " +
                        std::to_string(kLongestLine) + " bytes (a quoted field not closed?)");
        return false;
      }
      if (result == SourceReader::Result::end) {
        builder_.end(record);
        return true;
      }
    }
    return true;
  }

 private:
  Reading& reading_;
  std::string_view first_;
  std::size_t first_number_;
  CsvRecordBuilder builder_;
};

bool blank_record(const CsvRecord& record) {
  return record.fields.size() == 1 && record.fields[0].empty() && !record.unclosed;
}

// The header's columns: each one's key, if it is one of ours. Empty on
// success, else why the file is refused.
std::string read_csv_header(const CsvRecord& header, std::vector<std::optional<Key>>& columns) {
  std::array<bool, kKeyCount> named{};
  for (const std::string& field : header.fields) {
    const auto key = key_of(field);
    if (key) {
      if (named.at(*key)) {
        return "the CSV header names " + std::string(kKeyNames.at(*key)) + " twice";
      }
      named.at(*key) = true;
    }
    columns.push_back(key);
  }
  std::string missing;
  for (const Key k : kRequired) {
    if (!named.at(k)) {
      missing += (missing.empty() ? "" : ", ") + std::string(kKeyNames.at(k));
    }
  }
  if (!missing.empty()) {
    return "the CSV header (line " + std::to_string(header.line) + ") lacks the columns " + missing;
  }
  return {};
}

// One record after the header: a set, or a problem.
void read_csv_record(CsvRecord& record, const std::vector<std::optional<Key>>& columns,
                     Reading& reading) {
  if (record.fields.size() != columns.size()) {
    reading.problem(record.line, std::to_string(record.fields.size()) +
                                     " fields where the header has " +
                                     std::to_string(columns.size()) +
                                     (record.fields.size() > columns.size()
                                          ? " (a comma in a field that is not in double quotes?)"
                                          : ""));
    return;
  }
  OmmValues values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i]) {
      values.at(*columns[i]) = {OmmValue::State::text, std::move(record.fields[i])};
    }
  }
  ElementSet set;
  std::string error = read_omm(values, set);
  if (!error.empty()) {
    reading.problem(record.line, std::move(error));
    return;
  }
  set.line = record.line;
  reading.set(std::move(set));
}

}  // namespace

// Whether a line, the first that is not blank or a comment, names an OMM column.
bool names_omm_column(std::string_view line) {
  CsvRecordBuilder builder;
  CsvRecord record;
  builder.start(record, 1);
  static_cast<void>(builder.feed(line, record));
  return std::any_of(record.fields.begin(), record.fields.end(),
                     [](const std::string& field) { return key_of(field).has_value(); });
}

// The CSV file from its header, the first line that is neither blank nor a comment.
void read_csv_file(Reading& reading, std::string_view first, std::size_t first_number) {
  reading.summary().format = ElementFormat::omm_csv;
  CsvReader reader(reading, first, first_number);
  CsvRecord record;
  if (!reader.next(record)) {
    return;
  }
  std::vector<std::optional<Key>> columns;
  std::string refused = read_csv_header(record, columns);
  if (!refused.empty()) {
    reading.refuse(std::move(refused));
    return;
  }
  reading.confirm();
  while (reader.next(record)) {
    if (record.unclosed) {
      reading.problem(record.line, "a quoted field is not closed");
    } else if (!blank_record(record)) {
      read_csv_record(record, columns, reading);
    }
  }
}

}  // namespace lookangle::sky::reader
