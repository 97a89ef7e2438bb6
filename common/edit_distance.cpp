#include "common/edit_distance.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lookangle {

namespace {

// The dynamic programme of both distances: with `free_ends`, a stretch of
// `b` may start and end anywhere at no cost.
std::size_t distance(std::string_view a, std::string_view b, bool free_ends) {
  // Three rows of the dynamic programme: two back for a swap, one back, this one.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    last[j] = free_ends ? 0 : j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return free_ends ? *std::min_element(last.begin(), last.end()) : last[b.size()];
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) { return distance(a, b, false); }

std::size_t edit_distance_within(std::string_view a, std::string_view b) {
  return distance(a, b, true);
}

}  // namespace lookangle
