#include "dishpoint/model/suggest.h"

#include <algorithm>
#include <utility>

#include "common/edit_distance.h"

namespace lookangle::dish {

std::vector<std::size_t> nearest_words(std::string_view word,
                                       std::span<const std::string_view> known, std::size_t most,
                                       bool within) {
  const std::size_t reach = suggestion_reach(word);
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
