#pragma once

// The gazetteer: places of at least 1,000 inhabitants from GeoNames
// (CC BY 4.0), looked up by name, offline. data/places/places.tsv is the
// file; data/places/make_places.py writes it and says its form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lookangle::places {

// One place of the file.
struct Place {
  std::string name;           // GeoNames' name, UTF-8: "Köln"
  std::uint32_t geonames_id;  // 2886242
  std::string country;        // ISO 3166-1 alpha-2 code: "DE"
  std::string admin1;        // GeoNames' first-level division code, "07", "ENG", "IL"; may be empty
  std::uint64_t population;  // inhabitants
  double latitude;           // degrees, north positive, four decimals
  double longitude;          // degrees, east positive, four decimals
  std::size_t line;          // its line in the file, from 1
};

// The file's text in memory, with where each of its lines starts: made in
// one pass, and each line read only when a lookup comes to it, so that a
// lookup costs O(log n) reads of a line's name.
class Gazetteer {
 public:
  // How many lines of places and other names the file has.
  std::size_t size() const noexcept { return starts_.size(); }

 private:
  friend struct GazetteerAccess;
  friend std::optional<Gazetteer> read_gazetteer(std::string text, std::string& refused);
  std::string text_;
  std::vector<std::uint32_t> starts_;  // the byte where each data line starts
  std::size_t first_line_ = 1;         // the file's line of the first data line, from 1
};

// Takes the file's whole text. None when it is not a gazetteer (no header of
// "#" lines naming GeoNames, no line after it, more than 2³² − 1 bytes), with
// why in `refused`, a message without the file's name. The lines themselves
// are checked as a lookup reads them.
std::optional<Gazetteer> read_gazetteer(std::string text, std::string& refused);

// A site operand as a place: a name, then qualifiers after commas, each a
// country's ISO code or a first-level division's code ("Springfield, IL, US").
// Blanks about each part are ignored, and empty qualifiers dropped.
struct PlaceOperand {
  std::string name;
  std::vector<std::string> qualifiers;
};
PlaceOperand split_place_operand(std::string_view operand);

// The most populous of several places of one name is taken when it has at
// least this many times the inhabitants of the next: London (8.9 million)
// before London, Ontario (0.35 million), but not Manchester (395,515) before
// Manchester, New Hampshire (110,229).
inline constexpr std::uint64_t kClearLead = 10;
inline constexpr std::size_t kMostCandidates = 5;
inline constexpr std::size_t kMostNearest = 3;

enum class PlaceFound {
  one,        // candidates holds the place
  ambiguous,  // candidates holds up to kMostCandidates, the most populous first
  none,       // nearest holds up to kMostNearest names; candidates those the qualifiers left out
  bad_file,   // a line of the file did not read: problem and problem_line
};

struct PlaceCandidate {
  Place place;
  std::string called;  // the other name of the place that matched ("Cologne"); empty for its own
  // An operand that takes this place alone: "Manchester, GB",
  // "Springfield, IL, US", or, where no name does, its "LAT,LON".
  std::string pick;
};

struct PlaceLookup {
  PlaceFound found = PlaceFound::none;
  std::vector<PlaceCandidate> candidates;
  std::size_t matches = 0;           // how many places matched, all of them
  std::vector<std::string> nearest;  // none: the names of places, nearest first
  std::string problem;               // bad_file: what is wrong with the line
  std::size_t problem_line = 0;      // bad_file: the line, from 1
};

// Looks a place up by a site operand ("Köln", "Cologne, DE", "Springfield, IL").
// The name matches a place's name or one of its other names when their
// name_key()s are equal; each qualifier keeps the places whose country or
// first-level division code it is (ASCII letters in any case). One place
// left, or one with a clear lead, is found. With none left: the names within
// reach of the name's key (a third of its length), nearest first, of places
// the qualifiers keep; and when the name alone matched places that the
// qualifiers left out, up to kMostCandidates of those (to say where that
// name is). The picks try the name alone, then with the country's code,
// then with the division's, then both.
PlaceLookup look_up_place(const Gazetteer& gazetteer, std::string_view operand);

// "Manchester, GB".
std::string place_label(const Place& place);

// "53.4809°N 2.2374°W": four decimals, the hemisphere's letter after.
std::string place_position(const Place& place);

// What the text output says of a place taken: "Manchester, GB (53.4809°N 2.2374°W, GeoNames)".
std::string place_text(const Place& place);

// The place as a LAT,LON operand, north and east positive: "53.4809,-2.2374".
std::string place_coordinates(const Place& place);

// The file's name, and the folder below the installation's prefix where it is
// installed (the data root's lookangle/, beside the page for a phone).
inline constexpr std::string_view kGazetteerFile = "places.tsv";
inline constexpr std::string_view kGazetteerFolder = "share/lookangle";

// Where to look for the file, in order, given the folder of the running
// program (UTF-8, without a trailing separator): beside it (a Windows folder,
// a build tree), then in ../share/lookangle/ from it (an installation under
// any prefix, the static tarball unpacked anywhere).
std::vector<std::string> gazetteer_paths(std::string_view program_folder);

// Every line of the file checked (for the tests and the file's maker): each
// place line reads, each other name points at a place's line, the keys are
// in order. The problems, at most `most`, as (line, what).
std::vector<std::pair<std::size_t, std::string>> check_gazetteer(const Gazetteer& gazetteer,
                                                                 std::size_t most);

}  // namespace lookangle::places
