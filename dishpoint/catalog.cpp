/*
 * Finds the satellite a typed query means among the loaded element sets, or builds the message
 * saying why there is not exactly one. objects_of first groups the sets by catalogue number and
 * picks the set nearest the instant; classify_query then decides whether the query is compared as
 * a number, a COSPAR id or a name. Matching by id or name looks at all sets of an object, but the
 * answer is its nearest set. Results point into the catalogue's own sets, so they hold only while
 * those stay in place.
 */
#include "dishpoint/catalog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/angles.h"
#include "dishpoint/orbit.h"

namespace lookangle::dish {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The empty text needs its own test, since all_of is true for an empty range; a lone "#" is
// therefore not a number.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Digits without their leading zeros ("0" for zeros alone).
std::string_view significant(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

// The number the digits spell, or nothing when it is past any catalogue number.
std::optional<std::uint32_t> catalogue_number(std::string_view digits) {
  const std::string_view value = significant(digits);
  // The largest 32-bit value, 4294967295, has ten digits, so a longer text cannot fit. Ten digits
  // cannot overflow the 64-bit sum below, which leaves the exact limit to be tested after the
  // loop.
  if (value.size() > 10) {
    return std::nullopt;
  }
  std::uint64_t n = 0;
  for (const char c : value) {
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

bool is_cospar(std::string_view text) {
  // The length test comes first because it keeps text[4] and substr(8) in range. Nine to eleven
  // bytes leave one to three letters for the piece: 1998-067A has nine.
  if (text.size() < 9 || text.size() > 11 || text[4] != '-') {
    return false;
  }
  const std::string_view year = text.substr(0, 4);
  const std::string_view launch = text.substr(5, 3);
  const std::string_view piece = text.substr(8);
  return all_digits(year) && all_digits(launch) &&
         std::all_of(piece.begin(), piece.end(), is_letter);
}

bool same_cospar(std::string_view a, std::string_view b) {
  // Sizes are compared first, as this form of std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

// A name as it is compared: A to Z folded to a to z; blanks, tabs, hyphens
// and brackets left out; every other byte kept.
std::string name_key(std::string_view name) {
  // "ASTRA 2E" and "astra-2e" both give "astra2e". A name of nothing but left-out characters gives
  // an empty key, which callers must handle.
  std::string key;
  key.reserve(name.size());
  for (const char c : name) {
    switch (c) {
      case ' ':
      case '\t':
      case '-':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
        break;
      default:
        key += lower(c);
    }
  }
  return key;
}

// All the sets of one catalogue number, and the one nearest the instant.
struct Object {
  std::vector<const sky::ElementSet*> sets;  // in the catalogue's order
  // Set together with the first entry of `sets` in objects_of, so it is not null in the objects
  // made there.
  const sky::ElementSet* current = nullptr;
};

// The objects of the catalogue in the order of their numbers.
std::vector<Object> objects_of(const Catalog& catalog, sky::Instant time) {
  std::vector<const sky::ElementSet*> order;
  order.reserve(catalog.sets.size());
  for (const sky::ElementSet& set : catalog.sets) {
    order.push_back(&set);
  }
  // Sorting brings the sets of one number side by side, so a single pass can group them. It must
  // be stable: equal numbers keep their loading order, on which the last tie rule below depends.
  std::stable_sort(
      order.begin(), order.end(),
      [](const sky::ElementSet* a, const sky::ElementSet* b) { return a->norad < b->norad; });
  const auto distance = [&](const sky::ElementSet* set) {
    return std::fabs(set->epoch.unix_seconds - time.unix_seconds);
  };
  std::vector<Object> objects;
  for (const sky::ElementSet* set : order) {
    if (objects.empty() || objects.back().current->norad != set->norad) {
      objects.push_back({{set}, set});
      continue;
    }
    Object& object = objects.back();
    object.sets.push_back(set);
    const double best = distance(object.current);
    const double here = distance(set);
    // Ties go to the later epoch, then to the set loaded later.
    if (here < best ||
        (here == best && set->epoch.unix_seconds >= object.current->epoch.unix_seconds)) {
      // With the instant at 1000 s, epochs 900 and 1100 are both 100 s away, and 1100 is kept
      // whichever was loaded first.
      object.current = set;
    }
  }
  return objects;
}

// A name for a message: as it is, but for the bytes quoted() escapes.
std::string shown_name(const std::string& name) {
  if (name.empty()) {
    return "unnamed";
  }
  const std::string text = quoted(name);
  // Drops the quotes that quoted() puts around the text, since the name stands bare before its
  // number in the message.
  return text.substr(1, text.size() - 2);
}

std::string several(const std::string& subject, const std::vector<const Object*>& matches) {
  std::vector<std::pair<std::string, std::uint32_t>> named;
  named.reserve(matches.size());
  for (const Object* object : matches) {
    named.emplace_back(shown_name(object->current->name), object->current->norad);
  }
  // Ordered by name, then number, so the message does not depend on the loading order. Of 12
  // matches the first ten are named, followed by "and 2 more".
  std::sort(named.begin(), named.end());
  constexpr std::size_t kNamed = 10;
  std::string message = subject + ": " + std::to_string(named.size()) + " satellites match: ";
  for (std::size_t i = 0; i < named.size() && i < kNamed; ++i) {
    if (i > 0) {
      message += ", ";
    }
    message += named[i].first + " (" + std::to_string(named[i].second) + ")";
  }
  if (named.size() > kNamed) {
    message += " and " + std::to_string(named.size() - kNamed) + " more";
  }
  return message;
}

// The one object of `matches`, or the message naming them all.
LookupResult chosen(const std::string& subject, const std::vector<const Object*>& matches) {
  // Callers pass at least one match; an empty list would yield a message that 0 satellites match.
  if (matches.size() == 1) {
    return {matches.front()->current, {}};
  }
  return {nullptr, several(subject, matches)};
}

// Tests every set of an object, so a name or id that stands only in an older set still finds it,
// and an object is listed once however many of its sets match. The pointers returned refer into
// `objects`, which must outlive them.
template <typename Matches>
std::vector<const Object*> objects_where(const std::vector<Object>& objects, Matches matches) {
  std::vector<const Object*> found;
  for (const Object& object : objects) {
    if (std::any_of(object.sets.begin(), object.sets.end(), matches)) {
      found.push_back(&object);
    }
  }
  return found;
}

}  // namespace

QueryKind classify_query(std::string_view query) {
  if (query.starts_with('#') && all_digits(query.substr(1))) {
    return QueryKind::number;
  }
  if (all_digits(query)) {
    const std::optional<std::uint32_t> number = catalogue_number(query);
    // Bare digits up to 360 may be a longitude and go on to the checks below; 361 cannot be one. A
    // value too large for a catalogue number stays a number, so the lookup reports it as not
    // found. With "#" in front, 19 is a number too.
    if (!number || *number > 360) {
      return QueryKind::number;
    }
  }
  if (is_cospar(query)) {
    return QueryKind::cospar;
  }
  // A longitude either way: without its letter it is one still, if refused.
  if (check_angle(query, AngleKind::longitude, BareSign::east).error.empty()) {
    return QueryKind::longitude;
  }
  return QueryKind::name;
}

LookupResult find_satellite(const Catalog& catalog, std::string_view query, sky::Instant time) {
  const std::string subject = "satellite " + quoted(query);
  const std::vector<Object> objects = objects_of(catalog, time);
  switch (classify_query(query)) {
    case QueryKind::number: {
      const std::string_view digits = query.starts_with('#') ? query.substr(1) : query;
      const std::optional<std::uint32_t> number = catalogue_number(digits);
      const auto found = std::find_if(objects.begin(), objects.end(), [&](const Object& object) {
        // An oversized number has no value and so matches nothing. Comparing values rather than
        // text lets 00025 find 25.
        return number && object.current->norad == *number;
      });
      if (found == objects.end()) {
        return {nullptr, subject + ": no satellite numbered " + std::string(significant(digits)) +
                             " in the elements loaded"};
      }
      // No choice is needed here, as objects_of makes one object per number.
      return {found->current, {}};
    }
    case QueryKind::cospar: {
      const std::vector<const Object*> found = objects_where(
          objects, [&](const sky::ElementSet* set) { return same_cospar(set->cospar, query); });
      if (found.empty()) {
        std::string id(query);
        std::transform(id.begin(), id.end(), id.begin(), upper);
        return {nullptr,
                subject + ": no satellite with COSPAR id " + id + " in the elements loaded"};
      }
      return chosen(subject, found);
    }
    case QueryKind::longitude:
      // Refused before the name search, where a text such as 19.2E could match part of a
      // satellite's name.
      return {nullptr, subject + ": a longitude, not a satellite's name, number or COSPAR id"};
    case QueryKind::name:
      break;
  }
  const std::string key = name_key(query);
  // An empty key, as "()" gives, would be found inside every name and match the whole catalogue.
  if (!key.empty()) {
    // Whole names are tried before parts: "ASTRA 2" would otherwise be ambiguous beside "ASTRA
    // 2E", whose key contains "astra2".
    const std::vector<const Object*> exact = objects_where(
        objects, [&](const sky::ElementSet* set) { return name_key(set->name) == key; });
    if (!exact.empty()) {
      return chosen(subject, exact);
    }
    const std::vector<const Object*> within =
        objects_where(objects, [&](const sky::ElementSet* set) {
          return name_key(set->name).find(key) != std::string::npos;
        });
    if (!within.empty()) {
      return chosen(subject, within);
    }
  }
  return {nullptr,
          subject + ": no satellite of that name, number or COSPAR id in the elements loaded"};
}

std::vector<const sky::ElementSet*> geosynchronous(const Catalog& catalog, sky::Instant time) {
  std::vector<const sky::ElementSet*> found;
  for (const Object& object : objects_of(catalog, time)) {
    // Only the set nearest the instant counts, so an object that an older set alone shows as
    // geosynchronous is left out. The result follows the order of catalogue numbers.
    if (is_geosynchronous(object.current->mean_motion)) {
      found.push_back(object.current);
    }
  }
  return found;
}

}  // namespace lookangle::dish
