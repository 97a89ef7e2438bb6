#pragma once

#include <string>
#include <string_view>

namespace lookangle {

// A name as a lookup compares it: letters and digits alone, Latin letters
// without their accents and in lower case, so that "Köln", "KOLN" and "koln"
// are one key, and so are "Saint-Étienne" and "saint etienne" ("saintetienne").
//  - ASCII letters are lowered; ASCII characters that are neither a letter nor
//    a digit (blanks, "-", "'", ".") are left out.
//  - U+00A0 to U+024F and U+1E00 to U+1EFF fold by the table that
//    data/places/make_places.py writes (name_fold_table.inc): a letter
//    decomposes to its base letter and loses its marks ("é" to "e", "ệ" to
//    "e"), the letters without a base as English writes them ("ß" "ss",
//    "æ" "ae", "ø" "o", "ł" "l", "þ" "th", "ı" "i"), symbols to nothing.
//  - Combining marks, spacing modifier letters (U+02B0 to U+036F: a name
//    typed decomposed, the ʻokina) and general punctuation (U+2000 to
//    U+206F: ‘ ’ – —) are left out.
//  - Any other character, and any byte that is not UTF-8, stays as it is.
// The gazetteer's lines are sorted by this key, byte by byte, which the
// script computes by the same rules.
std::string name_key(std::string_view name);

}  // namespace lookangle
