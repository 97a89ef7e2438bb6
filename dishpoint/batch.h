#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lookangle::dish {

// A line of a batch longer than this is a bad line.
inline constexpr std::size_t kBatchLineMax = 4096;

// One line of a batch: blank and "#" lines are skipped, others hold three
// fields, SATELLITE LONGITUDE LATITUDE, separated by blanks or by one comma
// (with blanks around it or not). A field may stand in double quotes, as a
// name with blanks does ("ASTRA 2E" 0:7:12W 51:30N, or in CSV
// "ASTRA 2E",0:7:12W,51:30N); the quotes are not part of it.
struct BatchLine {
  bool skip = false;
  std::array<std::string_view, 3> fields{};
  std::string error;  // what is wrong, when not empty
};

BatchLine split_batch_line(std::string_view line);

}  // namespace lookangle::dish
