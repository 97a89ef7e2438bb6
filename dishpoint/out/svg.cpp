#include "dishpoint/out/svg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/out/figures.h"

namespace lookangle::dish {

namespace {

// Whether the character of `length` bytes at `text[at]` (0: a byte that is
// not UTF-8) is one an XML document may hold, and no non-character: not a
// C0 control but tab, LF and CR; not U+FDD0 to U+FDEF, nor the last two
// code points of any plane (U+FFFE, U+FFFF, U+1FFFE...).
bool xml_character(std::string_view text, std::size_t at, std::size_t length) {
  if (length == 0) {
    return false;
  }
  const auto byte = [&text, at](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  if (length == 1) {
    return byte(0) >= 0x20 || byte(0) == '\t' || byte(0) == '\n' || byte(0) == '\r';
  }
  std::uint32_t code = byte(0) & (0xFFU >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6U) | (byte(k) & 0x3FU);
  }
  return !(code >= 0xFDD0 && code <= 0xFDEF) && (code & 0xFFFEU) != 0xFFFEU;
}

// The advance of the character starting at `words[at]`, in ems, and its
// length in bytes (each byte of an ill-formed sequence one character).
std::pair<double, std::size_t> advance(std::string_view words, std::size_t at) {
  const std::size_t length = std::max<std::size_t>(1, utf8_length(words, at));
  if (length > 1) {
    return {0.8, length};  // a degree sign, a letter with a mark, a symbol
  }
  const char c = words[at];
  constexpr std::string_view kNarrow = " .,:;'|!iljI()[]-";  // DejaVu: 0.28 to 0.39
  constexpr std::string_view kWide = "mwMW@%";               // 0.82 to 1.0
  if (kNarrow.find(c) != std::string_view::npos) {
    return {0.42, 1};
  }
  if (kWide.find(c) != std::string_view::npos) {
    return {1.05, 1};
  }
  if (c >= 'a' && c <= 'z') {
    return {0.66, 1};  // 0.52 to 0.63
  }
  if (c >= '0' && c <= '9') {
    return {0.68, 1};  // 0.64
  }
  return {kEm + 0.06, 1};  // capitals, 0.6 to 0.78, and the rest
}

// The bytes of the longest start of `word` no wider than `most` ems (at
// least one character).
std::size_t first_characters(std::string_view word, double most) {
  std::size_t bytes = 0;
  double width = 0;
  while (bytes < word.size()) {
    const auto [em, length] = advance(word, bytes);
    if (bytes > 0 && width + em > most) {
      break;
    }
    width += em;
    bytes += length;
  }
  return bytes;
}

}  // namespace

// SVG numbers to two decimals.
std::string number(double value) { return fixed(value, 2); }

// The width of `words` in ems.
double ems(std::string_view words) {
  double width = 0;
  for (std::size_t at = 0; at < words.size();) {
    const auto [em, length] = advance(words, at);
    width += em;
    at += length;
  }
  return width;
}

// The width text of `size` units takes, about and at most.
double text_width(std::string_view words, double size) { return ems(words) * size; }

void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style) {
  svg += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1);
  svg += "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) + "\" ";
  svg += style;
  svg += "/>\n";
}

void text(std::string& svg, double x, double y, std::string_view anchor, std::string_view content,
          std::string_view extra) {
  svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"";
  svg += anchor;
  svg += '"';
  if (!extra.empty()) {
    svg += ' ';
    svg += extra;
  }
  svg += '>';
  append_xml_text(svg, content);
  svg += "</text>\n";
}

void append_xml_text(std::string& svg, std::string_view content) {
  // Names from element files and titles may hold XML's own characters, and
  // characters XML does not take at all.
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t length = utf8_length(content, at);
    if (!xml_character(content, at, length)) {
      svg += "\uFFFD";
      at += std::max<std::size_t>(1, length);
      continue;
    }
    if (length > 1) {
      svg += content.substr(at, length);
      at += length;
      continue;
    }
    const char c = content[at++];
    switch (c) {
      case '&':
        svg += "&amp;";
        break;
      case '<':
        svg += "&lt;";
        break;
      case '>':
        svg += "&gt;";
        break;
      default:
        svg += c;
    }
  }
}

void circle(std::string& svg, double x, double y, std::string_view style, double radius) {
  svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(radius) + "\" ";
  svg += style;
  svg += "/>\n";
}

std::string colour(std::string_view attribute, std::string_view value) {
  return std::string(attribute) + "=\"" + std::string(value) + "\"";
}

std::string size_attribute(double size) { return "font-size=\"" + number(size) + "\""; }

// `words` broken at blanks into lines of at most `width` at `size`; a word
// longer than a line is broken between its characters.
std::vector<std::string> wrapped(std::string_view words, double size, double width) {
  const double most = width / size;  // ems
  const double blank = ems(" ");
  std::vector<std::string> lines;
  std::string current;
  double current_width = 0;
  std::size_t at = 0;
  while (at < words.size()) {
    if (words[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = words.find(' ', at);
    end = end == std::string_view::npos ? words.size() : end;
    std::string_view word = words.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const double needed = current.empty() ? ems(word) : current_width + blank + ems(word);
      if (needed <= most) {
        current += current.empty() ? "" : " ";
        current += word;
        current_width = needed;
        word = {};
      } else if (!current.empty()) {
        lines.push_back(current);
        current.clear();
        current_width = 0;
      } else {
        // A word longer than the line: as many characters as fit.
        const std::size_t bytes = first_characters(word, most);
        lines.emplace_back(word.substr(0, bytes));
        word.remove_prefix(bytes);
      }
    }
  }
  if (!current.empty()) {
    lines.push_back(current);
  }
  return lines;
}

}  // namespace lookangle::dish
