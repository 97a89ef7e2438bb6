#include "common/utf8.h"

#include <array>
#include <cstdio>

namespace lookangle {

namespace {

// The cast matters where char is signed: 0xC2 would otherwise turn negative and fail the range
// comparisons. `at` must lie within the text.
unsigned byte_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool continuation(std::string_view text, std::size_t at) {
  return at < text.size() && (byte_at(text, at) & 0xC0U) == 0x80U;
}

void append_escape(std::string& out, unsigned byte) {
  // Four characters, such as \x0A, and the null.
  std::array<char, 5> escape{};
  static_cast<void>(std::snprintf(escape.data(), escape.size(), "\\x%02X", byte));
  out += escape.data();
}

// What a lead byte of two or more bytes asks: the sequence's length (0 for a
// byte that leads none) and the second byte's range, which excludes overlong
// forms, surrogates and code points beyond U+10FFFF (RFC 3629's table).
struct Lead {
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
};

Lead lead_of(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return {2};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, lead == 0xE0 ? 0xA0U : 0x80U, lead == 0xED ? 0x9FU : 0xBFU};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, lead == 0xF0 ? 0x90U : 0x80U, lead == 0xF4 ? 0x8FU : 0xBFU};
  }
  return {};
}

}  // namespace

std::size_t utf8_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return 0;
  }
  if (byte_at(text, at) < 0x80) {
    return 1;
  }
  const Lead lead = lead_of(byte_at(text, at));
  if (lead.length == 0 || at + 1 >= text.size() || byte_at(text, at + 1) < lead.low ||
      byte_at(text, at + 1) > lead.high) {
    return 0;
  }
  for (std::size_t i = 2; i < lead.length; ++i) {
    if (!continuation(text, at + i)) {
      return 0;
    }
  }
  return lead.length;
}

// Columns start at 1 and count characters, not bytes. An `at` inside a character counts that
// character as passed: with a two-byte character first, offsets 1 and 2 both give column 2.
std::size_t utf8_column(std::string_view text, std::size_t at) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++column) {
    const std::size_t length = utf8_length(text, i);
    i += length == 0 ? 1 : length;
  }
  return column;
}

namespace {

// Whether the well-formed character of `length` bytes at `text[at]` is one
// of the marks and overrides that turn the direction of the text after it
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): shown raw,
// a name could make a terminal's line read otherwise than it is.
bool bidirectional_control(std::string_view text, std::size_t at, std::size_t length) {
  if (length == 2) {
    return byte_at(text, at) == 0xD8 && byte_at(text, at + 1) == 0x9C;
  }
  if (length != 3 || byte_at(text, at) != 0xE2) {
    return false;
  }
  const unsigned second = byte_at(text, at + 1);
  const unsigned third = byte_at(text, at + 2);
  return (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

// `text` with control characters (the bidirectional ones too), bytes that
// are not UTF-8 and, when `quotes`, the double quote and a backslash before
// an x or at the end (where it would seem to escape the closing quote) as
// \xHH: every \x then begins an escape, and any other backslash (a Windows
// path's) stands as typed.
std::string escaped(std::string_view text, bool quotes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned byte = byte_at(text, i);
    const std::size_t length = utf8_length(text, i);
    // C1 controls are U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F.
    const bool control = byte < 0x20 || byte == 0x7F ||
                         (length == 2 && byte == 0xC2 && byte_at(text, i + 1) < 0xA0) ||
                         bidirectional_control(text, i, length);
    const bool escape_start =
        byte == '\\' && (i + 1 == text.size() || text[i + 1] == 'x' || text[i + 1] == 'X');
    if (length == 0 || control || (quotes && (byte == '"' || escape_start))) {
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < count; ++k) {
        append_escape(out, byte_at(text, i + k));
      }
      i += count;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out += escaped(text, true);
  out += '"';
  return out;
}

std::string quoted_field(std::string_view text) {
  constexpr std::size_t kLongest = 80;  // characters: a line of a terminal
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size() && count < kLongest; ++count) {
    const std::size_t length = utf8_length(text, end);
    end += length == 0 ? 1 : length;
  }
  if (end == text.size()) {
    return quoted(text);
  }
  // The limit counts characters but the remainder is in bytes: of 100 two-byte characters, 80 are
  // shown and "40 more bytes" follows.
  const std::size_t left = text.size() - end;
  return quoted(text.substr(0, end)) + "... (" + std::to_string(left) +
         (left == 1 ? " more byte)" : " more bytes)");
}

std::string printable(std::string_view text) { return escaped(text, false); }

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned byte = byte_at(text, i);
    const std::size_t length = utf8_length(text, i);
    if (length == 0) {
      // One replacement character for each malformed byte, so the result stays valid UTF-8.
      out += "\uFFFD";
      ++i;
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20) {
      std::array<char, 7> escape{};
      static_cast<void>(std::snprintf(escape.data(), escape.size(), "\\u%04X", byte));
      out += escape.data();
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out + "\"";
}

bool spreadsheet_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

std::string csv_field(std::string_view text) {
  // A spreadsheet takes a cell that starts so for a formula: a leading
  // quote makes it text (OWASP's advice against CSV injection).
  const bool formula = spreadsheet_formula(text);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    std::string out(formula ? 1 : 0, '\'');
    out += text;
    return out;
  }
  std::string out = formula ? "\"'" : "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  return text;
}

}  // namespace lookangle
