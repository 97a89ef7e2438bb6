#pragma once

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

}  // namespace lookangle::dish
