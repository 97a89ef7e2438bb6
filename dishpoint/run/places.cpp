// A site by a place's name, looked up in the gazetteer.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/run/site.h"

namespace lookangle::dish {

namespace {

// The variable that names the gazetteer's file, before the places found
// beside the program.
constexpr const char* kPlacesVariable = "DISHPOINT_PLACES";

// "395,515": a population with its thousands marked.
std::string population_text(std::uint64_t population) {
  std::string digits = std::to_string(population);
  // Commas go in from the right, so the positions still to be visited do not shift: 1234567 has 7
  // digits, becomes "1234,567" at 7 and "1,234,567" at 4, and stops at 1. The test is at > 3, not
  // at >= 3, so that 395515 gets no comma in front.
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

// A candidate's line: where it is, how many live there, and the operand that picks it.
std::string candidate_line(const places::PlaceCandidate& candidate) {
  const places::Place& place = candidate.place;
  std::string line = "  " + quoted(candidate.pick) + "  " + place.name;
  if (!candidate.called.empty()) {
    line += " (as " + candidate.called + ")";
  }
  line += ", " + place.country + (place.admin1.empty() ? "" : " (region " + place.admin1 + ")") +
          ", " + population_text(place.population) + " inhabitants, " +
          places::place_position(place);
  return line;
}

// Each line starts with its newline, so the result can be joined straight onto a message; no
// candidates give an empty string.
std::string candidate_lines(const std::vector<places::PlaceCandidate>& candidates) {
  std::string lines;
  for (const places::PlaceCandidate& candidate : candidates) {
    lines += '\n';
    lines += candidate_line(candidate);
  }
  return lines;
}

}  // namespace

// The file is read on the first call only, and a failure is remembered like a success: later calls
// give the same error again without another read. The pointer returned is into this PlaceBook, so
// it must not be used after the book is gone.
const places::Gazetteer* PlaceBook::gazetteer(std::string& error) {
  if (!tried_) {
    tried_ = true;
    std::vector<std::string> paths;
    // A variable that is set and not empty replaces the paths beside the program altogether; an
    // empty one counts as not set.
    if (const char* named = console_.environment(kPlacesVariable);
        named != nullptr && *named != '\0') {
      paths.emplace_back(named);
    } else if (const std::string folder = console_.program_folder(); !folder.empty()) {
      paths = places::gazetteer_paths(folder);
    }
    std::string text;
    int failure = ENOENT;
    for (const std::string& path : paths) {
      failure = console_.read_file(path, text);
      if (failure == 0) {
        path_ = path;
        break;
      }
    }
    // No paths at all must be tested first: the loop has then not run and failure still holds its
    // starting ENOENT, which would lead to the other message and to front() of an empty vector.
    if (paths.empty()) {
      error_ = "no gazetteer of places here: set " + std::string(kPlacesVariable) +
               " to its file (places.tsv), or give the site as LAT,LON";
    } else if (failure != 0) {
      error_ = "cannot read the gazetteer of places " + quoted(paths.front()) + ": " +
               error_text(failure) + " (set " + kPlacesVariable +
               " to its file, places.tsv, or give the site as LAT,LON)";
    } else {
      std::string refused;
      gazetteer_ = places::read_gazetteer(std::move(text), refused);
      if (!gazetteer_) {
        error_ = path_ + ": " + refused;
      }
    }
  }
  error = error_;
  return gazetteer_ ? &*gazetteer_ : nullptr;
}

bool may_be_place(std::string_view operand) {
  // An angle and LAT,LON start as numbers do; a place's name seldom does,
  // and an angle mistyped keeps the angle's message.
  const std::string_view text = trim(operand);
  // Only the first character after trimming decides: "Manchester, GB" passes, while "-2.24", ".5",
  // an empty operand and a name that starts with a digit do not.
  return !text.empty() &&
         std::string_view("0123456789+-.:").find(text[0]) == std::string_view::npos;
}

SiteValue place_site(PlaceBook& book, std::string_view operand, double height_m) {
  std::string error;
  const places::Gazetteer* gazetteer = book.gazetteer(error);
  // Status 1 here and for a bad file below sets a gazetteer that cannot be used apart from a
  // mistyped operand: site_failure adds the hint to --help only for status 2.
  if (gazetteer == nullptr) {
    return {{}, error, std::nullopt, 1};
  }
  const places::PlaceLookup lookup = places::look_up_place(*gazetteer, operand);
  const std::string label = "observer place " + quoted(operand) + ": ";
  switch (lookup.found) {
    case places::PlaceFound::one: {
      const places::Place& place = lookup.candidates.front().place;
      // The height is the caller's, not the place's. The place itself goes back with the site, so
      // that run_look can put it in the record.
      return {{place.latitude, place.longitude, height_m}, {}, place, 0};
    }
    case places::PlaceFound::ambiguous:
      // The lookup may count more matches than it hands back: with 12 matches and 5 candidates the
      // message says 12 and adds that those listed are the most populous.
      return {{},
              label + std::to_string(lookup.matches) +
                  " places of that name, none of them clearly the most populous: name one" +
                  (lookup.matches > lookup.candidates.size() ? " (the most populous here)" : "") +
                  ", or give LAT,LON" + candidate_lines(lookup.candidates)};
    case places::PlaceFound::bad_file:
      return {{},
              book.path() + ":" + std::to_string(lookup.problem_line) + ": " + lookup.problem,
              std::nullopt,
              1};
    case places::PlaceFound::none:
      break;
  }
  std::string text = label +
                     "no such place in the gazetteer (GeoNames' places of 1,000 "
                     "inhabitants or more)";
  // Candidates can come even with PlaceFound::none; they are offered in preference to the nearest
  // spellings, which are tried only when there are none.
  if (!lookup.candidates.empty()) {
    text += "; by that name there is" + candidate_lines(lookup.candidates);
    return {{}, text};
  }
  if (!lookup.nearest.empty()) {
    std::vector<std::string> names;
    for (const std::string& name : lookup.nearest) {
      names.push_back(quoted(name));
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The first name is tested before the last, so a single name gets no "or": one gives "a",
      // two "a or b", three "a, b or c".
      list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    text += ": did you mean " + list + "?";
  }
  return {{}, text + " (or give LAT,LON)"};
}

}  // namespace lookangle::dish
