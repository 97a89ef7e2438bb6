#pragma once

#include <string>
#include <string_view>

// Test texts are written in UTF-8; the programs speak code page 437.
// Turns "°" into the byte 0xF8 and "±" into 0xF1, leaving the rest alone.
inline std::string cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8.substr(i, 2) == "\u00B0") {
      out += '\xF8';
      ++i;
    } else if (utf8.substr(i, 2) == "\u00B1") {
      out += '\xF1';
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out;
}
