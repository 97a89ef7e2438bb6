#pragma once

// A short text kept in place, at most N bytes: a table of them holds no
// pointer, so a program built position-independent has nothing of it to
// relocate at each start (a table of string_views is a pointer a name).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lookangle {

template <std::size_t N>
class ShortText {
  static_assert(N < 256, "a short text's size is one byte");

 public:
  constexpr ShortText() = default;
  // A table's literal; one longer than N stops the compilation.
  constexpr ShortText(std::string_view text)  // NOLINT(google-explicit-constructor): table rows
      : size_(static_cast<std::uint8_t>(text.size())) {
    if (text.size() > N) {
      throw "a short text longer than its room";  // in a constant expression: an error
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes_.at(i) = text[i];
    }
  }
  constexpr ShortText(const char* text)  // NOLINT(google-explicit-constructor): table rows
      : ShortText(std::string_view(text)) {}

  [[nodiscard]] constexpr std::string_view view() const { return {bytes_.data(), size_}; }
  constexpr operator std::string_view() const {  // NOLINT(google-explicit-constructor)
    return view();
  }
  [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
  [[nodiscard]] constexpr std::size_t size() const { return size_; }

 private:
  std::array<char, N> bytes_{};
  std::uint8_t size_ = 0;
};

}  // namespace lookangle
