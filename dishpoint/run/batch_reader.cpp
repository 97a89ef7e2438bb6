#include "dishpoint/run/batch_reader.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/short_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace lookangle::dish {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && blank(line[at])) {
    ++at;
  }
  return at;
}

// The characters that end an unquoted field.
std::string_view field_ends(Separator separator) {
  switch (separator) {
    case Separator::blanks:
      return " \t,";
    case Separator::comma:
      return ",";
    case Separator::semicolon:
      return ";";
    case Separator::tab:
      return "\t";
  }
  return ",";
}

bool ends_field(char c, Separator separator) {
  return field_ends(separator).find(c) != std::string_view::npos;
}

// Blanks around a field are not part of it; with tabs for separators, spaces only.
bool pad(char c, Separator separator) { return separator == Separator::tab ? c == ' ' : blank(c); }

std::string column_text(std::string_view line, std::size_t at) {
  return std::to_string(utf8_column(line, at));
}

// The quoted field that starts at `at` (on its opening quote), into `field`;
// `at` ends past the closing quote. The error, if any.
std::string read_quoted(std::string_view line, std::size_t& at, std::string& field) {
  const std::size_t open = at;
  for (++at; at < line.size(); ++at) {
    if (line[at] != '"') {
      field += line[at];
    } else if (at + 1 < line.size() && line[at + 1] == '"') {
      field += '"';
      ++at;
    } else {
      ++at;
      return {};
    }
  }
  return "a quote at column " + column_text(line, open) + " that does not end";
}

// A comma between two digits, as in "51,5": its position, or npos.
std::size_t decimal_comma(std::string_view text) {
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] == ',' && text[at - 1] >= '0' && text[at - 1] <= '9' && text[at + 1] >= '0' &&
        text[at + 1] <= '9') {
      return at;
    }
  }
  return std::string_view::npos;
}

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
  });
}

// The columns a batch reads, each by its names as sheets write them (any
// case, blanks about them ignored); the first is the one messages use.
enum Column : std::size_t { kSatellite, kLongitude, kLatitude, kHeight, kPlace, kColumns };
constexpr std::array<std::array<ShortText<15>, 4>, kColumns> kColumnNames{{
    {"satellite", "sat"},
    {"longitude", "lon", "lng", "long"},
    {"latitude", "lat"},
    {"height", "alt", "altitude"},
    {"place", "city", "town"},
}};

// The column a name names, or kColumns for none.
std::size_t column_named(std::string_view field) {
  const std::string_view name = trim(field, " \t");
  for (std::size_t column = 0; column < kColumns; ++column) {
    for (const std::string_view known : kColumnNames.at(column)) {
      if (!known.empty() && same_name(name, known)) {
        return column;
      }
    }
  }
  return kColumns;
}

bool names_a_column(std::string_view field) { return column_named(field) != kColumns; }

// "latitude or lat": the names a column is looked for by.
std::string names_of(std::size_t column) {
  std::vector<std::string> names;
  for (const std::string_view name : kColumnNames.at(column)) {
    if (!name.empty()) {
      names.emplace_back(name);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

// The separator a header shows: a ";" outside quotes, else a tab, else a comma, else blanks.
Separator separator_of(std::string_view line) {
  bool quoted_part = false;
  bool tab = false;
  bool comma = false;
  for (const char c : line) {
    if (c == '"') {
      quoted_part = !quoted_part;
    } else if (!quoted_part && c == ';') {
      return Separator::semicolon;
    } else if (!quoted_part) {
      tab = tab || c == '\t';
      comma = comma || c == ',';
    }
  }
  if (tab) {
    return Separator::tab;
  }
  return comma ? Separator::comma : Separator::blanks;
}

}  // namespace

std::optional<Separator> separator_named(std::string_view text) {
  if (text == ",") {
    return Separator::comma;
  }
  if (text == ";") {
    return Separator::semicolon;
  }
  if (text == "tab") {
    return Separator::tab;
  }
  return std::nullopt;
}

namespace {

// A field in double quotes at `at`, and the padding after it.
std::string read_quoted_field(std::string_view line, std::size_t& at, Separator separator,
                              std::string& field) {
  if (std::string error = read_quoted(line, at, field); !error.empty()) {
    return error;
  }
  while (separator != Separator::blanks && at < line.size() && pad(line[at], separator)) {
    ++at;
  }
  if (at < line.size() && !ends_field(line[at], separator)) {
    return "unexpected " +
           quoted(line.substr(at, std::max<std::size_t>(1, utf8_length(line, at)))) +
           " after a quoted field at column " + column_text(line, at);
  }
  return {};
}

// The field that starts at `at` (blanks before it skipped), into `field`;
// `at` ends on the separator after it or the line's end. The error, if any.
std::string read_field(std::string_view line, std::size_t& at, Separator separator,
                       std::string& field) {
  const bool blanks = separator == Separator::blanks;
  while (at < line.size() && pad(line[at], separator)) {
    ++at;
  }
  const std::size_t start = at;
  if (at < line.size() && line[at] == '"') {
    return read_quoted_field(line, at, separator, field);
  }
  if (blanks) {
    while (at < line.size() && !blank(line[at]) && line[at] != ',') {
      ++at;
    }
  } else {
    const char stop = field_ends(separator).front();
    while (at < line.size() && line[at] != stop) {
      ++at;
    }
  }
  std::size_t end = at;
  while (end > start && pad(line[end - 1], separator)) {
    --end;
  }
  field = line.substr(start, end - start);
  if (blanks && field.empty()) {
    return "an empty field at column " + column_text(line, start);
  }
  return {};
}

// Past the separator after a field at `at`: with blanks, the blanks or one
// comma with blanks around it; else the one character. False at the line's
// end; `error` set for a comma that ends it.
bool next_field(std::string_view line, std::size_t& at, Separator separator, std::string& error) {
  if (separator != Separator::blanks) {
    return at++ < line.size();
  }
  at = skip_blanks(line, at);
  if (at < line.size() && line[at] == ',') {
    at = skip_blanks(line, at + 1);
    if (at == line.size()) {
      error = "an empty field at column " + column_text(line, at);
    }
  }
  return at < line.size();
}

}  // namespace

BatchFields split_batch_fields(std::string_view line, Separator separator) {
  BatchFields result;
  split_batch_fields(line, separator, result);
  return result;
}

void split_batch_fields(std::string_view line, Separator separator, BatchFields& into) {
  into.skip = false;
  into.fields.clear();
  into.error.clear();
  if (const std::size_t first = skip_blanks(line, 0); first == line.size() || line[first] == '#') {
    into.skip = true;
    return;
  }
  into.fields.reserve(8);  // one allocation for most lines, and for the lines after
  std::size_t at = 0;
  do {
    std::string& field = into.fields.emplace_back();
    into.error = read_field(line, at, separator, field);
    if (!into.error.empty()) {
      into.fields.pop_back();
      return;
    }
  } while (next_field(line, at, separator, into.error));
}

BatchReader::BatchReader(std::optional<Separator> separator,
                         const std::vector<std::string>& columns, std::vector<std::string> reserved,
                         bool satellite_given)
    : given_(separator), reserved_(std::move(reserved)), satellite_given_(satellite_given) {
  separator_ = given_.value_or(Separator::blanks);
  if (!columns.empty()) {
    columns_error_ = use_names(columns, "--columns");
    known_ = true;
  }
}

namespace {

// What is wrong with the `i`th of `names` given those before it: no name, or
// a column named twice; empty for nothing.
std::string name_problem(const std::vector<std::string>& names, std::size_t i,
                         std::string_view what) {
  const std::string& name = names[i];
  if (name.empty()) {
    return std::string(what) + ": column " + std::to_string(i + 1) +
           " has no name (name it, as \"id\")";
  }
  for (std::size_t j = 0; j < i; ++j) {
    if (same_name(names[j], name) ||
        (names_a_column(name) && column_named(names[j]) == column_named(name))) {
      return std::string(what) + ": " + quoted_field(names[j]) + " and " + quoted_field(name) +
             " name one column twice, " + std::to_string(j + 1) + " and " + std::to_string(i + 1);
    }
  }
  return {};
}

// A column of the batch, found at its index among the names, or not found.
using FoundColumns = std::array<std::optional<std::size_t>, kColumns>;

// Which of the satellite, the longitude and the latitude is missing among
// `found`, as a message; empty for none. The satellite may come from the
// operand; the site from a place's name.
std::string missing_column(const FoundColumns& found, const std::vector<std::string>& names,
                           std::string_view what, bool satellite_given) {
  const bool by_place = found[kPlace].has_value() && !found[kLongitude] && !found[kLatitude];
  for (const std::size_t column : {kSatellite, kLongitude, kLatitude}) {
    if (found.at(column) || (column == kSatellite && satellite_given) ||
        (column != kSatellite && by_place)) {
      continue;
    }
    std::string found_names;
    for (const std::string& name : names) {
      found_names += found_names.empty() ? "" : ", ";
      found_names += printable(name);
    }
    return std::string(what) + " names no " + std::string(kColumnNames.at(column).front().view()) +
           " column: it looked for " + names_of(column) + ", and found " + found_names +
           (column == kSatellite ? " (or name the satellite: dishpoint --batch 28.2E)"
                                 : " (or give a place column: place, city or town)");
  }
  return {};
}

}  // namespace

std::string BatchReader::use_names(const std::vector<std::string>& names, std::string_view what) {
  source_ = what;
  named_ = true;
  count_ = names.size();
  FoundColumns found{};
  carried_.clear();
  carried_names_.clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (std::string problem = name_problem(names, i, what); !problem.empty()) {
      return problem;
    }
    if (const std::size_t column = column_named(name); column != kColumns) {
      found.at(column) = i;
      continue;
    }
    if (std::any_of(reserved_.begin(), reserved_.end(),
                    [&name](const std::string& output) { return same_name(output, name); })) {
      return std::string(what) + ": column " + quoted_field(name) +
             " has the name of one of the output's own fields (rename it)";
    }
    carried_.push_back(i);
    carried_names_.push_back(name);
  }
  if (std::string problem = missing_column(found, names, what, satellite_given_);
      !problem.empty()) {
    return problem;
  }
  satellite_ = found[kSatellite];
  longitude_ = found[kLongitude];
  latitude_ = found[kLatitude];
  height_ = found[kHeight];
  place_ = found[kPlace];
  east_positive_ = longitude_ && !same_name(trim(names[*longitude_], " \t"), "longitude");
  return {};
}

BatchEntry BatchReader::read(std::string_view line) {
  BatchEntry skipped;
  skipped.skip = true;
  if (!known_) {
    const Separator separator = given_.value_or(separator_of(line));
    const BatchFields header = split_batch_fields(line, separator);
    if (header.skip) {
      return skipped;
    }
    known_ = true;
    if (header.error.empty() &&
        std::any_of(header.fields.begin(), header.fields.end(), names_a_column)) {
      separator_ = separator;
      header_error_ = use_names(header.fields, "the header");
      return skipped;
    }
  }
  return entry(line);
}

namespace {

// Decimal commas read as points, as spreadsheets write numbers where ";"
// separates them. A satellite's name keeps its commas; a longitude starts as
// a number.
void decimal_points(BatchEntry& entry) {
  const auto to_points = [](std::string& text) {
    std::replace(text.begin(), text.end(), ',', '.');
  };
  if (!entry.satellite.empty() &&
      std::string_view("0123456789+-.").find(entry.satellite[0]) != std::string_view::npos) {
    to_points(entry.satellite);
  }
  to_points(entry.longitude);
  to_points(entry.latitude);
  to_points(entry.height);
}

// What an entry lacks, as a message: its satellite (but for an operand), or
// a coordinate; empty for nothing. With neither coordinate, the place's
// name, when the row gives one; else the place is cleared.
std::string entry_problem(BatchEntry& entry, bool satellite_given, bool place_named) {
  if (entry.satellite.empty() && !satellite_given) {
    return "an empty satellite";
  }
  if (entry.longitude.empty() && entry.latitude.empty() && !entry.place.empty()) {
    return {};
  }
  entry.place.clear();
  for (const auto& [text, name] :
       {std::pair<const std::string&, std::string_view>{entry.longitude, "longitude"},
        {entry.latitude, "latitude"}}) {
    if (text.empty()) {
      return "an empty " + std::string(name) + (place_named ? " (and no place)" : "");
    }
  }
  return {};
}

}  // namespace

std::string BatchReader::count_error(std::string_view line, std::size_t found) const {
  std::string error = "expected " + std::to_string(count_) +
                      (named_ ? " fields, as " + source_ + " names them"
                              : std::string(" fields, SATELLITE LONGITUDE LATITUDE")) +
                      ", found " + std::to_string(found);
  if (const std::size_t comma = decimal_comma(line);
      comma != std::string_view::npos && separator_ != Separator::semicolon) {
    error += " (a comma between digits at column " + column_text(line, comma) +
             ": write decimals with a point, or give --separator=';' for a file that "
             "writes them with a comma)";
  }
  return error;
}

BatchEntry BatchReader::entry(std::string_view line) {
  BatchEntry result;
  split_batch_fields(line, separator_, split_);
  BatchFields& split = split_;
  if (split.skip) {
    result.skip = true;
    return result;
  }
  auto& fields = split.fields;
  for (const std::size_t column : carried_) {
    result.carried.push_back(column < fields.size() ? fields[column] : std::string());
  }
  if (!split.error.empty()) {
    result.error = std::move(split.error);
    return result;
  }
  if (fields.size() != count_) {
    result.error = count_error(line, fields.size());
    return result;
  }
  const auto take = [&fields](const std::optional<std::size_t>& column, std::string& into) {
    if (column) {
      into = std::move(fields[*column]);
    }
  };
  take(satellite_, result.satellite);
  take(longitude_, result.longitude);
  take(latitude_, result.latitude);
  take(height_, result.height);
  take(place_, result.place);
  result.east_positive = east_positive_;
  if (separator_ == Separator::semicolon) {
    decimal_points(result);
  }
  result.error = entry_problem(result, satellite_given_, place_.has_value());
  return result;
}

}  // namespace lookangle::dish

namespace lookangle::dish {

bool BatchReader::continues(std::string_view record) const {
  const Separator separator = known_ ? separator_ : given_.value_or(separator_of(record));
  if (separator == Separator::blanks) {
    return false;  // a hand-written file's quotes end on their line
  }
  // Field by field: a quote opens a field only at its start; within one,
  // two quotes are a quote.
  bool start = true;
  bool inside = false;
  for (std::size_t at = 0; at < record.size(); ++at) {
    const char c = record[at];
    if (inside) {
      if (c == '"' && at + 1 < record.size() && record[at + 1] == '"') {
        ++at;
      } else if (c == '"') {
        inside = false;
      }
    } else if (ends_field(c, separator)) {
      start = true;
    } else if (start && c == '"') {
      inside = true;
      start = false;
    } else if (!pad(c, separator)) {
      start = false;
    }
  }
  return inside;
}

SheetStyle BatchReader::style() const {
  switch (known_ ? separator_ : given_.value_or(Separator::blanks)) {
    case Separator::semicolon:
      return {';', true};
    case Separator::tab:
      return {'\t', false};
    case Separator::comma:
    case Separator::blanks:
      break;
  }
  return {',', false};
}

}  // namespace lookangle::dish
