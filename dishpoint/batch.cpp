#include "dishpoint/batch.h"

#include "common/utf8.h"

namespace geosync::dish {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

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
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at]) && line[at] != ',') {
      ++at;
    }
    if (at == start) {
      result.error = "an empty field at column " + std::to_string(utf8_column(line, start));
      return result;
    }
    if (count < result.fields.size()) {
      result.fields.at(count) = line.substr(start, at - start);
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

}  // namespace geosync::dish
