#include "dishpoint/batch.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/utf8.h"

namespace lookangle::dish {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Returns line.size() when nothing but blanks is left, which callers test for as the line's end.
std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && blank(line[at])) {
    ++at;
  }
  return at;
}

// Past the separator after a field: blanks, or one comma with blanks around it.
// Sets `dangling` when a comma ends the line.
std::size_t skip_separator(std::string_view line, std::size_t at, bool& dangling) {
  at = skip_blanks(line, at);
  if (at < line.size() && line[at] == ',') {
    at = skip_blanks(line, at + 1);
    dangling = at == line.size();
  }
  return at;
}

// The field at `at`, from `start` to `end` (its quotes left out), `at` moved
// past it: "" or what is wrong.
std::string read_field(std::string_view line, std::size_t& at, std::size_t& start,
                       std::size_t& end) {
  if (line[at] == '"') {
    // A field in double quotes, such as a name with blanks: "ASTRA 2E".
    end = line.find('"', at + 1);
    if (end == std::string_view::npos) {
      return "a quote at column " + std::to_string(utf8_column(line, at)) + " that does not end";
    }
    ++start;
    at = end + 1;
    if (at < line.size() && !blank(line[at]) && line[at] != ',') {
      return "unexpected " +
             quoted(line.substr(at, std::max<std::size_t>(1, utf8_length(line, at)))) +
             " after a quoted field at column " + std::to_string(utf8_column(line, at));
    }
    return {};
  }
  while (at < line.size() && !blank(line[at]) && line[at] != ',') {
    ++at;
  }
  end = at;
  if (at == start) {
    return "an empty field at column " + std::to_string(utf8_column(line, start));
  }
  return {};
}

}  // namespace

BatchLine split_batch_line(std::string_view line) {
  BatchLine result;
  std::size_t at = skip_blanks(line, 0);
  if (at == line.size() || line[at] == '#') {
    result.skip = true;
    return result;
  }
  std::size_t count = 0;
  while (at < line.size()) {
    std::size_t start = at;
    std::size_t end = 0;
    if (std::string error = read_field(line, at, start, end); !error.empty()) {
      result.error = std::move(error);
      return result;
    }
    if (count < result.fields.size()) {
      result.fields.at(count) = line.substr(start, end - start);
    }
    ++count;
    bool dangling = false;
    at = skip_separator(line, at, dangling);
    if (dangling) {
      result.error = "an empty field at column " + std::to_string(utf8_column(line, at));
      return result;
    }
  }
  if (count != result.fields.size()) {
    result.error =
        "expected 3 fields, SATELLITE LONGITUDE LATITUDE, found " + std::to_string(count);
  }
  return result;
}

}  // namespace lookangle::dish
