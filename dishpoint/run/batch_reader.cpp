#include "dishpoint/run/batch_reader.h"

#include <algorithm>
#include <array>
#include <charconv>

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

constexpr std::array<std::string_view, 4> kColumnNames = {"satellite", "longitude", "latitude",
                                                          "height"};

bool names_a_column(std::string_view field) {
  return std::any_of(kColumnNames.begin(), kColumnNames.end(),
                     [field](std::string_view name) { return same_name(field, name); });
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
                         const std::vector<std::string>& columns, std::vector<std::string> reserved)
    : given_(separator), reserved_(std::move(reserved)) {
  separator_ = given_.value_or(Separator::blanks);
  if (!columns.empty()) {
    columns_error_ = use_names(columns, "--columns");
    known_ = true;
  }
}

std::string BatchReader::use_names(const std::vector<std::string>& names, std::string_view what) {
  source_ = what;
  named_ = true;
  count_ = names.size();
  std::array<std::optional<std::size_t>, kColumnNames.size()> found{};
  carried_.clear();
  carried_names_.clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty()) {
      return std::string(what) + ": column " + std::to_string(i + 1) +
             " has no name (name it, as \"id\")";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same_name(names[j], name)) {
        return std::string(what) + ": " + quoted_field(name) + " names two columns, " +
               std::to_string(j + 1) + " and " + std::to_string(i + 1);
      }
    }
    const auto* const known =
        std::find_if(kColumnNames.begin(), kColumnNames.end(),
                     [&name](std::string_view n) { return same_name(name, n); });
    if (known != kColumnNames.end()) {
      found.at(static_cast<std::size_t>(known - kColumnNames.begin())) = i;
      continue;
    }
    for (const std::string& output : reserved_) {
      if (same_name(output, name)) {
        return std::string(what) + ": column " + quoted_field(name) +
               " has the name of one of the output's own fields (rename it)";
      }
    }
    carried_.push_back(i);
    carried_names_.push_back(name);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (!found.at(k)) {
      return std::string(what) + " names no " + quoted(kColumnNames.at(k)) +
             " column (it needs satellite, longitude and latitude)";
    }
  }
  satellite_ = *found[0];
  longitude_ = *found[1];
  latitude_ = *found[2];
  height_ = found[3];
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
    result.error = "expected " + std::to_string(count_) +
                   (named_ ? " fields, as " + source_ + " names them"
                           : std::string(" fields, SATELLITE LONGITUDE LATITUDE")) +
                   ", found " + std::to_string(fields.size());
    if (const std::size_t comma = decimal_comma(line);
        comma != std::string_view::npos && separator_ != Separator::semicolon) {
      result.error += " (a comma between digits at column " + column_text(line, comma) +
                      ": write decimals with a point, or give --separator=';' for a file that "
                      "writes them with a comma)";
    }
    return result;
  }
  result.satellite = std::move(fields[satellite_]);
  result.longitude = std::move(fields[longitude_]);
  result.latitude = std::move(fields[latitude_]);
  if (height_) {
    result.height = std::move(fields[*height_]);
  }
  if (separator_ == Separator::semicolon) {
    // Decimal commas, as spreadsheets write numbers where ";" separates them.
    // A satellite's name keeps its commas; a longitude starts as a number.
    const auto to_points = [](std::string& text) {
      std::replace(text.begin(), text.end(), ',', '.');
    };
    if (!result.satellite.empty() &&
        std::string_view("0123456789+-.").find(result.satellite[0]) != std::string_view::npos) {
      to_points(result.satellite);
    }
    to_points(result.longitude);
    to_points(result.latitude);
    to_points(result.height);
  }
  for (const auto& [text, name] :
       {std::pair<const std::string&, std::string_view>{result.satellite, "satellite"},
        {result.longitude, "longitude"},
        {result.latitude, "latitude"}}) {
    if (text.empty()) {
      result.error = "an empty " + std::string(name);
      return result;
    }
  }
  return result;
}

}  // namespace lookangle::dish
