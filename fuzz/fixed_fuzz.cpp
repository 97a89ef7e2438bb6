// The fixed-point formatter against the exact decimal model, for any double,
// width and number of decimals.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exact_decimal.h"
#include "common/fixed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double) + 2) {
    return 0;
  }
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const int width = data[sizeof value] % 24;
  const int decimals = data[sizeof value + 1] % 10;
  const auto got = geosync::format_fixed(value, width, decimals);
  const auto want = exact_decimal::reference_fixed(value, width, decimals);
  if (got != want) {
    static_cast<void>(std::fprintf(stderr, "%a as %%%d.%df: \"%s\", exact rule gives \"%s\"\n",
                                   value, width, decimals, got.c_str(), want.c_str()));
    std::abort();
  }
  return 0;
}
