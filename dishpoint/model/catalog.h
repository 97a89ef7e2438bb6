#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sky/elements.h"
#include "sky/time.h"

// The satellites of the element files loaded, and what a SATELLITE argument
// names among them.
namespace lookangle::dish {

// What a SATELLITE argument is, tried in this order:
enum class QueryKind {
  number,     // a catalogue number: digits alone, above 360 ("29055"), or "#" and digits ("#5")
  cospar,     // a COSPAR id, YYYY-NNN and one to three letters of either case ("2005-044A")
  longitude,  // what check_angle takes as a longitude ("19.2E", "75", "360")
  name,       // anything else
};

QueryKind classify_query(std::string_view query);

// Element sets as loaded, in order. Sets of one catalogue number are one
// object: at an instant, the set whose epoch is nearest it stands for the
// object (of two as near, the later epoch; of equal epochs, the set loaded
// last).
struct Catalog {
  // A deque: growing it moves no set, so that a million sets read from a
  // stream never stand twice in memory, as a vector's do when it grows.
  std::deque<sky::ElementSet> sets;
};

// The set found, pointing into the catalogue's `sets`, or why none was:
// `error` is a one-line message without the program's name.
struct LookupResult {
  const sky::ElementSet* set = nullptr;
  std::string error;
};

// The object `query` names, by its set nearest `time`. A name matches any of
// the object's sets' names, letters of A to Z in either case, blanks, tabs,
// hyphens and brackets ( ) [ ] { } ignored, other bytes (UTF-8) as they are:
// an exact match first, else the one object whose name holds the query.
// Messages:
//   satellite "astra": 12 satellites match: ASTRA 1KR (29055), ..., ASTRA 3B (36581) and 2 more
//   satellite "xyz": no satellite of that name, number or COSPAR id in the elements loaded
//   satellite "#5": no satellite numbered 5 in the elements loaded
//   satellite "2005-044A": no satellite with COSPAR id 2005-044A in the elements loaded
//   satellite "19.2E": a longitude, not a satellite's name, number or COSPAR id
// Up to ten objects are named, by name and then number, each by its name at
// `time` (control characters and bytes that are not UTF-8 as \xHH, no name
// as "unnamed").
LookupResult find_satellite(const Catalog& catalog, std::string_view query, sky::Instant time);

// Each object's set nearest `time` whose mean motion is 0.9 to 1.1
// revolutions a day, in the order of the catalogue numbers.
std::vector<const sky::ElementSet*> geosynchronous(const Catalog& catalog, sky::Instant time);

// The catalogue's objects at one instant, indexed once for all the lookups
// of a run: the objects by number, every set's name key and COSPAR id
// sorted, and the name keys end to end for the search within names. A
// lookup then costs the logarithm of the catalogue's size (a name found
// within others, a pass over the keys' bytes), not a sort of it. The index
// points into `catalog`, which must outlive it unchanged.
class CatalogIndex {
 public:
  CatalogIndex(const Catalog& catalog, sky::Instant time);

  // As find_satellite(catalog, query, time).
  [[nodiscard]] LookupResult find(std::string_view query) const;
  // As geosynchronous(catalog, time).
  [[nodiscard]] std::vector<const sky::ElementSet*> geosynchronous() const;
  [[nodiscard]] sky::Instant time() const { return time_; }

 private:
  // A set's name key in `keys_`, and its object.
  struct Key {
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t object;
  };
  // A set's COSPAR id of the form a query takes (9 to 11 bytes), A to Z
  // folded to upper case and padded with zeros, and its object.
  struct Cospar {
    std::array<char, 12> id;
    std::uint32_t object;
  };

  [[nodiscard]] std::string_view key(const Key& key) const;
  // The objects whose sets' name keys are `wanted`, else those holding it
  // (with repeats); none for an empty key.
  [[nodiscard]] std::vector<std::uint32_t> named(const std::string& wanted) const;
  // The one object of `objects` (with repeats), else the message naming
  // those that `query` matches.
  [[nodiscard]] LookupResult chosen(std::string_view query,
                                    std::vector<std::uint32_t> objects) const;

  sky::Instant time_;
  std::vector<const sky::ElementSet*> objects_;  // each object's set nearest the instant, by number
  std::string keys_;                             // every set's name key, end to end
  std::vector<Key> by_position_;                 // the keys in the order of `keys_`
  std::vector<Key> by_key_;                      // sorted by key
  std::vector<Cospar> cospars_;                  // sorted by the id, A to Z folded
};

}  // namespace lookangle::dish
