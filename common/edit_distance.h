#pragma once

#include <cstddef>
#include <string_view>

// How far one word is from another, for suggestions of what a user meant.
namespace lookangle {

// The optimal string alignment distance between `a` and `b`, in bytes: the
// fewest insertions, deletions, substitutions and swaps of two neighbours
// that turn one into the other ("frequncy" to "frequency": 1).
std::size_t edit_distance(std::string_view a, std::string_view b);

// The least edit distance between `a` and any stretch of `b` ("inclinde" in
// "sampleinclined64.5e": 1).
std::size_t edit_distance_within(std::string_view a, std::string_view b);

// The reach of a suggestion for `word`: a third of its length in bytes,
// and at least 1, so that a slip of the finger is found and an unrelated
// word is not.
constexpr std::size_t suggestion_reach(std::string_view word) noexcept {
  return word.size() / 3 > 1 ? word.size() / 3 : 1;
}

}  // namespace lookangle
