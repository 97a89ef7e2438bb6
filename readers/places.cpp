/*
 * Finds the place that a site operand names in a tab-separated gazetteer, held as one string plus
 * the byte offset of each data line. read_gazetteer checks the header and records the offsets; the
 * lines are parsed afresh whenever a search reaches them. look_up_place splits the operand,
 * bisects to the lines with the name's key, resolves other names to their places, filters by the
 * qualifiers and settles on one, ambiguous or none. Each candidate's pick is found by putting
 * forms of its name through that same search. The bisection needs the lines sorted by name_key, an
 * order that check_gazetteer tests and read_gazetteer does not.
 */
#include "readers/places.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "common/decimal.h"
#include "common/edit_distance.h"
#include "common/fixed.h"
#include "common/name_key.h"
#include "common/text.h"
#include "common/utf8.h"

namespace lookangle::places {

// The lines of a gazetteer, for this file's functions.
struct GazetteerAccess {
  // Returns a view into the gazetteer's own text, so it must not outlive the gazetteer.
  static std::string_view line(const Gazetteer& gazetteer, std::size_t index) {
    const std::size_t start = gazetteer.starts_[index];
    // The newline is left out: a line ends one byte before the next start, and the last line ends
    // at the text's end, less a final newline. With "#h\nab\ncd\n" the starts are 3 and 6, and the
    // lines run from 3 to 5 and from 6 to 8.
    const std::size_t end =
        index + 1 < gazetteer.starts_.size()
            ? gazetteer.starts_[index + 1] - 1
            : gazetteer.text_.size() - (gazetteer.text_.ends_with('\n') ? 1 : 0);
    return std::string_view(gazetteer.text_).substr(start, end - start);
  }
  // Plain addition is enough because every line after the header has an entry in starts_, blank
  // ones too.
  static std::size_t file_line(const Gazetteer& gazetteer, std::size_t index) {
    return gazetteer.first_line_ + index;
  }
  // The index of the data line that is the file's line `line`, if it is one.
  static std::optional<std::size_t> index_of(const Gazetteer& gazetteer, std::size_t line) {
    // The first test must come first: for a line of the header the unsigned subtraction would wrap
    // to a huge number.
    if (line < gazetteer.first_line_ || line - gazetteer.first_line_ >= gazetteer.starts_.size()) {
      return std::nullopt;
    }
    return line - gazetteer.first_line_;
  }
};

namespace {

using Access = GazetteerAccess;

// The text of a line as far as its first tab: the name.
std::string_view line_name(std::string_view line) { return line.substr(0, line.find('\t')); }

// Splits at every tab and keeps empty fields, so n tabs give n + 1 fields and parts[0] exists even
// for an empty line.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = line.find('\t', at);
    parts.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) {
      return parts;
    }
    at = tab + 1;
  }
}

struct LineProblem {
  std::string what;
};

// The name is a view into the gazetteer's text; place_of copies it when it makes a Match.
struct OtherName {
  std::string_view name;
  std::size_t line;  // its place's
};

// One data line read: a place, another name of one, or what is wrong.
std::variant<Place, OtherName, LineProblem> read_line(const Gazetteer& gazetteer,
                                                      std::size_t index) {
  const std::string_view line = Access::line(gazetteer, index);
  const std::vector<std::string_view> parts = fields(line);
  if (parts[0].empty()) {
    return LineProblem{"a line without a name"};
  }
  // The number of fields alone tells the two kinds of line apart: two for another name, seven for
  // a place.
  if (parts.size() == 2) {
    if (!parts[1].starts_with('>')) {
      return LineProblem{"another name without \">LINE\" of its place: " + quoted_field(parts[1])};
    }
    // What follows the ">" is a line number of the file, counted from 1 with the header included,
    // not an index into starts_.
    const std::optional<std::uint32_t> target = whole_number(parts[1].substr(1));
    if (!target) {
      return LineProblem{"not a line number: " + quoted_field(parts[1].substr(1))};
    }
    return OtherName{parts[0], *target};
  }
  if (parts.size() != 7) {
    return LineProblem{std::to_string(parts.size()) +
                       " fields, not a place's 7 (NAME, ID, COUNTRY, ADMIN1, POPULATION, "
                       "LATITUDE, LONGITUDE) nor another name's 2 (NAME, >LINE)"};
  }
  // All four numbers are read first and tested below in the order of the columns, so the leftmost
  // bad field is the one reported.
  const std::optional<std::uint32_t> id = whole_number(parts[1]);
  const std::optional<std::uint32_t> population = whole_number(parts[4]);
  const std::optional<double> latitude = read_decimal(parts[5]);
  const std::optional<double> longitude = read_decimal(parts[6]);
  if (!id) {
    return LineProblem{"not a GeoNames id: " + quoted_field(parts[1])};
  }
  if (parts[2].size() != 2) {
    return LineProblem{"not a country's two-letter code: " + quoted_field(parts[2])};
  }
  if (!population) {
    return LineProblem{"not a population: " + quoted_field(parts[4])};
  }
  if (!latitude || *latitude < -90 || *latitude > 90) {
    return LineProblem{"not a latitude from -90 to 90: " + quoted_field(parts[5])};
  }
  if (!longitude || *longitude < -180 || *longitude > 180) {
    return LineProblem{"not a longitude from -180 to 180: " + quoted_field(parts[6])};
  }
  // The strings are copied out of the text, so a Place stays valid without the gazetteer. The
  // ADMIN1 field is taken as it stands, since it may be empty.
  return Place{std::string(parts[0]),
               *id,
               std::string(parts[2]),
               std::string(parts[3]),
               *population,
               *latitude,
               *longitude,
               Access::file_line(gazetteer, index)};
}

// Changes ASCII letters alone, whatever the locale; the bytes of other UTF-8 characters pass
// through.
char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An empty code equals nothing, so a place without a division is never kept on account of it. The
// sizes are compared first because std::equal would otherwise read past a shorter qualifier.
bool same_code(std::string_view code, std::string_view qualifier) noexcept {
  return !code.empty() && code.size() == qualifier.size() &&
         std::equal(code.begin(), code.end(), qualifier.begin(),
                    [](char a, char b) { return upper(a) == upper(b); });
}

// Every qualifier must match, each against either code: "IL, US" needs both, while "IL" alone
// keeps places of the country IL and of any division IL. Without qualifiers every place is kept.
bool kept(const Place& place, const std::vector<std::string>& qualifiers) {
  return std::all_of(qualifiers.begin(), qualifiers.end(), [&](const std::string& qualifier) {
    return same_code(place.country, qualifier) || same_code(place.admin1, qualifier);
  });
}

struct Match {
  Place place;
  std::string called;
};

// When `problem` is set, `all` is incomplete and unsorted, so callers look at `problem` before
// using it.
struct Matches {
  std::vector<Match> all;  // the name's, the most populous first
  std::optional<std::pair<std::size_t, std::string>> problem;
};

// The place a data line stands for, resolving another name; or the problem.
std::variant<Match, std::pair<std::size_t, std::string>> place_of(const Gazetteer& gazetteer,
                                                                  std::size_t index) {
  auto read = read_line(gazetteer, index);
  if (auto* problem = std::get_if<LineProblem>(&read)) {
    return std::pair{Access::file_line(gazetteer, index), std::move(problem->what)};
  }
  if (auto* place = std::get_if<Place>(&read)) {
    return Match{std::move(*place), ""};
  }
  const OtherName other = std::get<OtherName>(read);
  const std::optional<std::size_t> target = Access::index_of(gazetteer, other.line);
  if (!target) {
    return std::pair{
        Access::file_line(gazetteer, index),
        "another name of line " + std::to_string(other.line) + ", which is not a place's"};
  }
  // Just one step is followed: a target that is itself another name, or does not read, is a
  // problem told at the referring line. Lines that point at each other therefore cannot cause a
  // loop.
  auto target_read = read_line(gazetteer, *target);
  if (auto* place = std::get_if<Place>(&target_read)) {
    return Match{std::move(*place), std::string(other.name)};
  }
  return std::pair{
      Access::file_line(gazetteer, index),
      "another name of line " + std::to_string(other.line) + ", which is not a place's"};
}

// Every place whose name or other name has `key`, the most populous first
// (of as many inhabitants, the earlier line).
Matches places_named(const Gazetteer& gazetteer, const std::string& key) {
  Matches matches;
  std::size_t low = 0;
  std::size_t high = gazetteer.size();
  while (low < high) {  // the first line whose key is not below `key`
    // Lines before `low` have keys below `key`, and those from `high` on do not. `middle` is
    // always less than `high`, so it is a valid index and the range shrinks at each step.
    const std::size_t middle = low + (high - low) / 2;
    if (name_key(line_name(Access::line(gazetteer, middle))) < key) {
      low = middle + 1;
    } else {
      // `middle` stays in the range, as it may itself be the first line with the key.
      high = middle;
    }
  }
  // Equal keys stand next to each other in the sorted file, so the walk can stop at the first
  // different one. If no line has the key, it ends at once.
  for (std::size_t index = low;
       index < gazetteer.size() && name_key(line_name(Access::line(gazetteer, index))) == key;
       ++index) {
    auto read = place_of(gazetteer, index);
    if (auto* problem = std::get_if<std::pair<std::size_t, std::string>>(&read)) {
      matches.problem = std::move(*problem);
      return matches;
    }
    Match match = std::get<Match>(std::move(read));
    // A place can come up twice, by its own name and by another name with the same key. The first
    // line in the file's order wins, and with it the value of `called`.
    const bool again = std::any_of(matches.all.begin(), matches.all.end(), [&](const Match& seen) {
      return seen.place.geonames_id == match.place.geonames_id;
    });
    if (!again) {
      matches.all.push_back(std::move(match));
    }
  }
  // clear_lead compares just the first two entries, so it depends on this order.
  std::stable_sort(matches.all.begin(), matches.all.end(), [](const Match& a, const Match& b) {
    return a.place.population > b.place.population;
  });
  return matches;
}

// Needs at least one match, sorted by population. With 395,515 against 110,229 the bar is
// 1,102,290, so there is no clear lead; with 8,900,000 against 350,000 it is 3,500,000, and there
// is.
bool clear_lead(const std::vector<Match>& kept_matches) {
  if (kept_matches.size() == 1) {
    return true;
  }
  const std::uint64_t first = kept_matches[0].place.population;
  const std::uint64_t second = kept_matches[1].place.population;
  // Without `first > 0`, two places of population 0 would pass, as 0 >= 10 × 0.
  return first > 0 && first >= kClearLead * second;  // no overflow: each is below 2³²
}

// The place that `operand` takes alone, if one.
std::optional<std::uint32_t> taken(const Gazetteer& gazetteer, std::string_view operand) {
  // Takes the same steps as look_up_place, so that a pick offered to the user leads back to its
  // place; a change to the rule in one must be made in the other.
  const PlaceOperand parts = split_place_operand(operand);
  Matches matches = places_named(gazetteer, name_key(parts.name));
  // Erasing keeps the order of the rest, so the list is still sorted for clear_lead, and the empty
  // test below guards its read of the first entry.
  std::erase_if(matches.all, [&](const Match& m) { return !kept(m.place, parts.qualifiers); });
  if (matches.problem || matches.all.empty() || !clear_lead(matches.all)) {
    return std::nullopt;
  }
  return matches.all[0].place.geonames_id;
}

std::string pick_for(const Gazetteer& gazetteer, const Place& place) {
  // The forms run from the shortest to the most exact, and the first that works is used.
  std::vector<std::string> forms = {place.name, place.name + ", " + place.country};
  if (!place.admin1.empty()) {
    forms.push_back(place.name + ", " + place.admin1);
    forms.push_back(place.name + ", " + place.admin1 + ", " + place.country);
  }
  for (const std::string& form : forms) {
    // A form may take a different place, or none, so the ids are compared. "London" takes the far
    // larger one in Britain, so for London, Ontario, the search goes on to the next form.
    if (taken(gazetteer, form) == place.geonames_id) {
      return form;
    }
  }
  return place_coordinates(place);
}

std::vector<PlaceCandidate> candidates_of(const Gazetteer& gazetteer, std::vector<Match> matches) {
  std::vector<PlaceCandidate> candidates;
  for (Match& match : matches) {
    // The limit is tested before the pick is made, because each pick can cost up to four searches.
    if (candidates.size() == kMostCandidates) {
      break;
    }
    // Must come before the moves below, which empty match.place.
    std::string pick = pick_for(gazetteer, match.place);
    candidates.push_back({std::move(match.place), std::move(match.called), std::move(pick)});
  }
  return candidates;
}

// The names within reach of `key`, of places the qualifiers keep, nearest
// first, then the most populous; each name once.
std::vector<std::string> nearest_names(const Gazetteer& gazetteer, const std::string& key,
                                       const std::vector<std::string>& qualifiers) {
  const std::size_t reach = suggestion_reach(key);
  struct Near {
    std::size_t distance;
    std::uint64_t population;
    std::string key;
    std::string name;
  };
  std::vector<Near> near;
  // Goes through every line, unlike the bisection; look_up_place comes here only when no place is
  // kept.
  for (std::size_t index = 0; index < gazetteer.size(); ++index) {
    const std::string_view name = line_name(Access::line(gazetteer, index));
    const std::string other = name_key(name);
    // The longer minus the shorter, so the unsigned result cannot wrap. An edit distance is at
    // least the difference in length, so names too long or too short are dropped without computing
    // it.
    const std::size_t apart =
        other.size() > key.size() ? other.size() - key.size() : key.size() - other.size();
    if (apart > reach) {
      continue;
    }
    const std::size_t distance = edit_distance(key, other);
    // Distance 0 is the key itself: those places were left out by the qualifiers, and
    // look_up_place gives them as candidates instead.
    if (distance == 0 || distance > reach) {
      continue;
    }
    // A line that does not read is passed over here, whereas in places_named it ends the search.
    auto read = place_of(gazetteer, index);
    if (auto* match = std::get_if<Match>(&read);
        match != nullptr && kept(match->place, qualifiers)) {
      // The name suggested is the line's own, which may be another name, with the population of
      // the place it stands for.
      near.push_back({distance, match->place.population, other, std::string(name)});
    }
  }
  std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.population > b.population;
  });
  std::vector<std::string> names;
  std::vector<std::string> keys;
  for (const Near& each : near) {
    if (names.size() == kMostNearest) {
      break;
    }
    // Compared by key, not spelling: of several spellings with one key, which all have the same
    // distance, the most populous place's is shown.
    if (std::find(keys.begin(), keys.end(), each.key) == keys.end()) {
      keys.push_back(each.key);
      names.push_back(each.name);
    }
  }
  return names;
}

std::string degrees(double value) { return format_fixed(value, 0, 4); }

}  // namespace

std::optional<Gazetteer> read_gazetteer(std::string text, std::string& refused) {
  // The starts are kept in 32 bits, so this limit is what makes the cast below lossless.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    refused = "more than 4 GiB: not a gazetteer";
    return std::nullopt;
  }
  Gazetteer gazetteer;
  gazetteer.text_ = std::move(text);
  const std::string& all = gazetteer.text_;
  std::size_t at = 0;
  std::size_t line = 1;
  bool names_geonames = false;
  // The header ends at the first line that does not begin with "#"; a later line that does is
  // data.
  while (at < all.size() && all[at] == '#') {  // the header
    const std::size_t end = all.find('\n', at);
    const std::string_view header =
        std::string_view(all).substr(at, end == std::string::npos ? std::string::npos : end - at);
    names_geonames = names_geonames || header.find("GeoNames") != std::string_view::npos;
    at = end == std::string::npos ? all.size() : end + 1;
    // Ends as the number of the first data line: after three header lines it is 4.
    ++line;
  }
  if (!names_geonames) {
    refused = "not a gazetteer: no header of \"#\" lines naming GeoNames at its start";
    return std::nullopt;
  }
  gazetteer.first_line_ = line;
  while (at < all.size()) {
    // A blank line gets a start as well, which keeps index and file line in step; read_line then
    // reports it as having no name.
    gazetteer.starts_.push_back(static_cast<std::uint32_t>(at));
    const std::size_t newline = all.find('\n', at);
    // After a final newline `at` equals the size, so no empty last line is added.
    at = newline == std::string::npos ? all.size() : newline + 1;
  }
  if (gazetteer.starts_.empty()) {
    refused = "no places after the header";
    return std::nullopt;
  }
  return gazetteer;
}

PlaceOperand split_place_operand(std::string_view operand) {
  PlaceOperand parts;
  std::size_t at = 0;
  bool first = true;
  while (true) {
    const std::size_t comma = operand.find(',', at);
    const std::string_view part =
        trim(operand.substr(at, comma == std::string_view::npos ? comma : comma - at));
    // The first part is the name even when empty, so ", IL" does not turn its qualifier into a
    // name. "Springfield, , IL" gives the name "Springfield" and the one qualifier "IL".
    if (first) {
      parts.name = std::string(part);
      first = false;
    } else if (!part.empty()) {
      parts.qualifiers.emplace_back(part);
    }
    if (comma == std::string_view::npos) {
      return parts;
    }
    at = comma + 1;
  }
}

PlaceLookup look_up_place(const Gazetteer& gazetteer, std::string_view operand) {
  PlaceLookup lookup;
  const PlaceOperand parts = split_place_operand(operand);
  const std::string key = name_key(parts.name);
  // Nothing to search for: the result stays `none`, without suggestions or candidates.
  if (key.empty()) {
    return lookup;
  }
  Matches matches = places_named(gazetteer, key);
  // Only a bad line that carries the name's key gets here, so a fault elsewhere in the file does
  // not stop this lookup.
  if (matches.problem) {
    lookup.found = PlaceFound::bad_file;
    lookup.problem_line = matches.problem->first;
    lookup.problem = std::move(matches.problem->second);
    return lookup;
  }
  std::vector<Match> kept_matches;
  std::vector<Match> left_out;
  // Both lists keep the order by population, which clear_lead and the cut to kMostCandidates rely
  // on.
  for (Match& match : matches.all) {
    (kept(match.place, parts.qualifiers) ? kept_matches : left_out).push_back(std::move(match));
  }
  // Counted before the list is cut to one, so it can exceed 1 even when the place is found.
  lookup.matches = kept_matches.size();
  if (kept_matches.empty()) {
    lookup.nearest = nearest_names(gazetteer, key, parts.qualifiers);
    lookup.candidates = candidates_of(gazetteer, std::move(left_out));
    return lookup;
  }
  if (clear_lead(kept_matches)) {
    kept_matches.resize(1);
    lookup.found = PlaceFound::one;
  } else {
    lookup.found = PlaceFound::ambiguous;
  }
  lookup.candidates = candidates_of(gazetteer, std::move(kept_matches));
  return lookup;
}

std::string place_label(const Place& place) { return place.name + ", " + place.country; }

// The sign becomes the letter: -2.2374 of longitude gives "2.2374°W". Zero counts as north and
// east.
std::string place_position(const Place& place) {
  return degrees(std::abs(place.latitude)) + (place.latitude < 0 ? "°S " : "°N ") +
         degrees(std::abs(place.longitude)) + (place.longitude < 0 ? "°W" : "°E");
}

std::string place_text(const Place& place) {
  return place_label(place) + " (" + place_position(place) + ", GeoNames)";
}

std::string place_coordinates(const Place& place) {
  return degrees(place.latitude) + "," + degrees(place.longitude);
}

// Only builds the paths, the one beside the program first; it does not look whether either file
// exists.
std::vector<std::string> gazetteer_paths(std::string_view program_folder) {
  const std::string folder(program_folder);
  return {folder + "/" + std::string(kGazetteerFile),
          folder + "/../" + std::string(kGazetteerFolder) + "/" + std::string(kGazetteerFile)};
}

std::vector<std::pair<std::size_t, std::string>> check_gazetteer(const Gazetteer& gazetteer,
                                                                 std::size_t most) {
  std::vector<std::pair<std::size_t, std::string>> problems;
  // No key sorts before an empty string, so the first line cannot be reported as out of order.
  std::string previous;
  for (std::size_t index = 0; index < gazetteer.size() && problems.size() < most; ++index) {
    const std::size_t line = Access::file_line(gazetteer, index);
    auto read = place_of(gazetteer, index);
    if (auto* problem = std::get_if<std::pair<std::size_t, std::string>>(&read)) {
      problems.push_back(std::move(*problem));
      // `previous` stays as it was, so the next line is compared with the last one that did read.
      continue;
    }
    std::string key = name_key(line_name(Access::line(gazetteer, index)));
    if (key.empty()) {
      // Equal keys pass, since places may share a name; only a key below the one before is a
      // problem.
      problems.emplace_back(line, "a name without a letter or digit");
    } else if (key < previous) {
      problems.emplace_back(line, "the key " + quoted(key) + " after " + quoted(previous) +
                                      ": the lines are not in order");
    }
    // Set even after a line out of order, so one stray line does not make all later ones fail: the
    // keys a, z, b, c give a single problem, at b.
    previous = std::move(key);
  }
  return problems;
}

}  // namespace lookangle::places
