// The fixed-point formatter against the exact decimal model, for any double,
// width and number of decimals.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/fixed.h"
#include "exact_decimal.h"
#include "fuzz/fuzz_support.h"

// Reads a double's raw bits, a width of 0 to 23 and 0 to 9 decimals from the input, and aborts
// unless both formatters return identical text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The memcpy below copies a whole double, but take() returns fewer bytes when input runs short.
  if (size < sizeof(double) + 2) {
    return 0;
  }
  fuzz::Bytes bytes(data, size);
  double value = 0;
  std::memcpy(&value, bytes.take(sizeof value).data(), sizeof value);
  const int width = bytes.byte() % 24;
  const int decimals = bytes.byte() % 10;
  const auto got = lookangle::format_fixed(value, width, decimals);
  const auto want = exact_decimal::reference_fixed(value, width, decimals);
  if (got != want) {
    // Printed before check() aborts, since that names only the property; %a shows the double
    // exactly.
    static_cast<void>(std::fprintf(stderr, "%a as %%%d.%df: \"%s\", exact rule gives \"%s\"\n",
                                   value, width, decimals, got.c_str(), want.c_str()));
  }
  fuzz::check(got == want, "the formatter gives the exact decimal rule's text");
  return 0;
}
