#pragma once

// The writer the formats put their text with, and the numbers' JSON and CSV
// text: the shortest that reads back to the same double.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_text.h"

namespace lookangle::dish {

// No format prints nan or inf: a figure that is not finite (none is meant
// to come this far; a last guard) is an empty CSV cell, JSON's null and
// the text form's "none".

// The shortest text that reads back to the same double; zero unsigned. In
// CSV: nothing for a figure that is not finite.
inline void append_number(std::string& out, double value) {
  if (std::isfinite(value)) {
    append_shortest(out, value + 0.0);
  }
}

// As append_number, in JSON: null for a figure that is not finite.
inline void append_json_number(std::string& out, double value) {
  if (std::isfinite(value)) {
    append_shortest(out, value + 0.0);
  } else {
    out += "null";
  }
}

// A figure that may be infinite (a height the line of sight never comes down to) as none.
inline std::optional<double> finite(double value) {
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The value, or `none` ("null" in JSON, "" in CSV).
inline void append_optional(std::string& out, const std::optional<double>& value,
                            std::string_view none) {
  if (value && std::isfinite(*value)) {
    append_shortest(out, *value + 0.0);
  } else {
    out += none;
  }
}
inline void append_bool(std::string& out, const std::optional<bool>& value, std::string_view none) {
  if (value) {
    out += *value ? "true" : "false";
  } else {
    out += none;
  }
}

// Text put together in a buffer of its own and handed to `out` in one
// piece as it fills and when the writer ends: a record's many short fields
// then cost a copy each rather than a call into the string.
class PieceWriter {
 public:
  explicit PieceWriter(std::string& out) : out_(out) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() { flush(); }

  void text(std::string_view piece) {
    if (piece.size() > room()) {
      flush();
      if (piece.size() > kSize) {
        out_ += piece;
        return;
      }
    }
    std::memcpy(at_, piece.data(), piece.size());
    at_ += piece.size();
  }
  // A literal: its length known, its copy a few moves.
  template <std::size_t N>
  void text(const char (&piece)[N]) {  // NOLINT(modernize-avoid-c-arrays): a literal's type
    static_assert(N - 1 <= kSize);
    if (N - 1 > room()) {
      flush();
    }
    std::memcpy(at_, piece, N - 1);
    at_ += N - 1;
  }
  // A piece of at most kPadded bytes from a text that can be read that far
  // past it (a field table's names): one move of a known size.
  static constexpr std::size_t kPadded = 32;
  void padded(std::string_view piece) {
    if (piece.size() > kPadded || room() < kPadded) {
      text(piece);
      return;
    }
    std::memcpy(at_, piece.data(), kPadded);
    at_ += piece.size();
  }
  void text(char c) {
    if (room() == 0) {
      flush();
    }
    *at_++ = c;
  }
  // As append_json_number: JSON's.
  void number(double value) {
    if (!std::isfinite(value)) {
      text("null");
      return;
    }
    if (room() < kShortestLongest) {
      flush();
    }
    at_ = write_shortest(at_, buffer_.data() + kSize, value + 0.0);
  }
  void optional(const std::optional<double>& value) {
    if (value) {
      number(*value);
    } else {
      text("null");
    }
  }
  // A name of the program's own in JSON quotes, or null for none (empty).
  void quoted_or_null(std::string_view name) {
    if (name.empty()) {
      text("null");
    } else {
      text('"');
      text(name);
      text('"');
    }
  }
  // The string itself, all written so far in it, for a writer of strings.
  std::string& string() {
    flush();
    return out_;
  }
  void flush() {
    out_.append(buffer_.data(), at_);
    at_ = buffer_.data();
  }

 private:
  static constexpr std::size_t kSize = 512;
  [[nodiscard]] std::size_t room() const {
    return static_cast<std::size_t>(buffer_.data() + kSize - at_);
  }

  std::string& out_;
  std::array<char, kSize>
      buffer_;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  char* at_ = buffer_.data();
};

}  // namespace lookangle::dish
