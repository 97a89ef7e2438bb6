#pragma once

// What the fuzz targets share: stopping on a broken property, and reading a
// fuzzer's input as a sequence of fields.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// Stops the run when `ok` is false, naming the property on standard error;
// libFuzzer then keeps the input that broke it.
inline void check(bool ok, const char* property) {
  if (!ok) {
    static_cast<void>(std::fprintf(stderr, "property violated: %s\n", property));
    std::abort();
  }
}

// A fuzzer's input read front to back. Past the end, a byte reads as 0 and a
// field as shorter (or empty), so that every input means something.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  [[nodiscard]] bool empty() const { return rest_.empty(); }

  std::uint8_t byte() {
    if (rest_.empty()) {
      return 0;
    }
    const auto b = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }

  // The next `n` bytes, fewer where the input ends first.
  std::string_view take(std::size_t n) {
    n = std::min(n, rest_.size());
    const std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return taken;
  }

  std::string_view rest() { return take(rest_.size()); }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
