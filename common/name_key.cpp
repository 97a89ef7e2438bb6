#include "common/name_key.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/utf8.h"

namespace lookangle {

namespace {

// A fold's bytes in place, so that the table holds no pointers: a program
// built position-independent relocates every word of a table of pointers
// at each start.
struct Fold {
  std::array<char, 4> bytes;  // the fold's UTF-8, at most 4 bytes
  std::uint8_t size;
  [[nodiscard]] constexpr std::string_view text() const { return {bytes.data(), size}; }
};

// The folds of U+00A0 to U+024F, then of U+1E00 to U+1EFF.
constexpr auto kFolds = [] {
  constexpr std::array<std::string_view, 0x024F - 0x00A0 + 1 + 0x1EFF - 0x1E00 + 1> folds = {
#include "common/name_fold_table.inc"
  };
  std::array<Fold, folds.size()> table{};
  for (std::size_t i = 0; i < folds.size(); ++i) {
    if (folds[i].size() > table[i].bytes.size()) {
      throw "a fold longer than its room";  // stops the compilation
    }
    for (std::size_t b = 0; b < folds[i].size(); ++b) {
      table[i].bytes[b] = folds[i][b];
    }
    table[i].size = static_cast<std::uint8_t>(folds[i].size());
  }
  return table;
}();

// The code point of the well-formed character of `length` bytes at `text[at]`.
std::uint32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(text[at + i]) & 0xFFU; };
  if (length == 1) {
    return byte(0);
  }
  std::uint32_t code = byte(0) & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6U) | (byte(i) & 0x3FU);
  }
  return code;
}

// Appends the fold of the character `code`, whose bytes are `bytes`.
void append_fold(std::string& key, std::uint32_t code, std::string_view bytes) {
  if (code < 0x80) {
    const char c = bytes[0];
    if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key += c;
    }
  } else if (code >= 0x00A0 && code <= 0x024F) {
    key += kFolds[code - 0x00A0].text();
  } else if (code >= 0x1E00 && code <= 0x1EFF) {
    key += kFolds[0x024F - 0x00A0 + 1 + (code - 0x1E00)].text();
  } else if (!((code >= 0x02B0 && code <= 0x036F) || (code >= 0x2000 && code <= 0x206F))) {
    key += bytes;
  }
}

}  // namespace

std::string name_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t length = utf8_length(name, at);
    if (length == 0) {
      key += name[at];  // not UTF-8: kept, so that it matches only itself
      ++at;
      continue;
    }
    append_fold(key, code_point(name, at, length), name.substr(at, length));
    at += length;
  }
  return key;
}

}  // namespace lookangle
