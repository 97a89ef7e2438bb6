#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a user probably meant by a word the program does not know: the
// nearest of the words it does, by common/edit_distance.h's distance.
namespace lookangle::dish {

// The indices in `known` of up to `most` words within reach of `word`,
// nearest first (of two as near, the earlier in `known`); none equal to it,
// and each word once. Within reach: at most a third of the word's length
// away, and at least 1, so that a slip of the finger is found and an
// unrelated word is not. With `within`, a known word is as near as its
// nearest stretch, so that a name is found from a part of it mistyped.
std::vector<std::size_t> nearest_words(std::string_view word,
                                       std::span<const std::string_view> known, std::size_t most,
                                       bool within = false);

// "A", "A or B", "A, B or C": a list as a question ends it.
std::string alternatives(std::span<const std::string> words);

}  // namespace lookangle::dish
