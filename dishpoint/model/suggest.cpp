#include "dishpoint/model/suggest.h"

#include <algorithm>
#include <utility>

namespace lookangle::dish {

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

std::vector<std::size_t> nearest_words(std::string_view word,
                                       std::span<const std::string_view> known, std::size_t most,
                                       bool within) {
  const std::size_t reach = std::max<std::size_t>(1, word.size() / 3);
  std::vector<std::pair<std::size_t, std::size_t>> found;  // distance, index in `known`
  for (std::size_t i = 0; i < known.size(); ++i) {
    const std::size_t away =
        within ? edit_distance_within(word, known[i]) : edit_distance(word, known[i]);
    if (away > 0 && away <= reach) {
      found.emplace_back(away, i);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::size_t> words;
  for (const auto& each : found) {
    const std::size_t index = each.second;
    if (words.size() == most) {
      break;
    }
    if (std::none_of(words.begin(), words.end(),
                     [&](std::size_t kept) { return known[kept] == known[index]; })) {
      words.push_back(index);
    }
  }
  return words;
}

std::string alternatives(std::span<const std::string> words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      text += i + 1 == words.size() ? " or " : ", ";
    }
    text += words[i];
  }
  return text;
}

}  // namespace lookangle::dish
