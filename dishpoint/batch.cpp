#include "dishpoint/batch.h"

namespace geosync::dish {

void LineSplitter::take(std::string_view piece) {
  if (overflowed_) {
    return;
  }
  // One byte of room beyond the limit for the CR of a CR LF line end.
  if (partial_.size() + piece.size() > kBatchLineMax + 1) {
    overflowed_ = true;
    partial_.clear();
  } else {
    partial_ += piece;
  }
}

void LineSplitter::end_line(std::string_view line) {
  ++number_;
  bool too_long = overflowed_;
  overflowed_ = false;
  if (!too_long) {
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    too_long = line.size() > kBatchLineMax;
  }
  consumer_(number_, too_long ? std::string_view() : line, too_long);
}

void LineSplitter::feed(std::string_view block) {
  while (!block.empty()) {
    const auto newline = block.find('\n');
    if (newline == std::string_view::npos) {
      take(block);
      return;
    }
    const std::string_view piece = block.substr(0, newline);
    if (partial_.empty() && !overflowed_) {
      end_line(piece);  // the usual case: the whole line within the block
    } else {
      take(piece);
      end_line(partial_);
      partial_.clear();
    }
    block.remove_prefix(newline + 1);
  }
}

void LineSplitter::finish() {
  if (overflowed_ || !partial_.empty()) {
    end_line(partial_);
    partial_.clear();
  }
}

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
      result.error = "an empty field at column " + std::to_string(start + 1);
      return result;
    }
    if (count < result.fields.size()) {
      result.fields.at(count) = line.substr(start, at - start);
    }
    ++count;
    bool dangling = false;
    at = skip_separator(line, at, dangling);
    if (dangling) {
      result.error = "an empty field at column " + std::to_string(at + 1);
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
