#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace geosync::dish {

// A line of a batch longer than this is a bad line.
inline constexpr std::size_t kBatchLineMax = 4096;

// One line of a batch: blank and "#" lines are skipped, others hold three
// fields, SATELLITE LONGITUDE LATITUDE, separated by blanks or by one comma
// (with blanks around it or not).
struct BatchLine {
  bool skip = false;
  std::array<std::string_view, 3> fields{};
  std::string error;  // what is wrong, when not empty
};

BatchLine split_batch_line(std::string_view line);

}  // namespace geosync::dish
