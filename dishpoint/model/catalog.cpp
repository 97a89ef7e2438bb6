#include "dishpoint/model/catalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/model/satellite_orbit.h"
#include "dishpoint/model/suggest.h"

namespace lookangle::dish {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Digits without their leading zeros ("0" for zeros alone).
std::string_view significant(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

// The number the digits spell, or nothing when it is past any catalogue number.
std::optional<std::uint32_t> number_of_digits(std::string_view digits) {
  return whole_number(significant(digits));
}

bool is_cospar(std::string_view text) {
  if (text.size() < 9 || text.size() > 11 || text[4] != '-') {
    return false;
  }
  const std::string_view year = text.substr(0, 4);
  const std::string_view launch = text.substr(5, 3);
  const std::string_view piece = text.substr(8);
  return all_digits(year) && all_digits(launch) &&
         std::all_of(piece.begin(), piece.end(), is_letter);
}

// A name as it is compared: A to Z folded to a to z; blanks, tabs, hyphens
// and brackets left out; every other byte kept.
std::string name_key(std::string_view name) {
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

// Whether set `a` stands for its object at an instant rather than `b`, their
// distances from it `da` and `db`: the nearer, of two as near the later
// epoch, of equal epochs the one loaded later (`a`, when taken in load order).
bool stands_for(const sky::ElementSet& a, double da, const sky::ElementSet& b, double db) {
  return da < db || (da == db && a.epoch.unix_seconds >= b.epoch.unix_seconds);
}

// A COSPAR id as the index keeps it: A to Z folded to upper case, padded
// with zeros; none for an id of a size no query has.
std::optional<std::array<char, 12>> cospar_key(std::string_view id) {
  if (id.size() < 9 || id.size() > 11) {
    return std::nullopt;
  }
  std::array<char, 12> key{};
  for (std::size_t i = 0; i < id.size(); ++i) {
    key[i] = upper(id[i]);
  }
  return key;
}

// A name for a message: as it is, but for the bytes quoted() escapes.
std::string shown_name(const std::string& name) {
  if (name.empty()) {
    return "unnamed";
  }
  const std::string text = quoted(name);
  return text.substr(1, text.size() - 2);
}

// "satellite "ASTRA 1KR"", the subject of a lookup's messages: built only
// for a message, since a name found needs none.
std::string subject_of(std::string_view query) {
  std::string subject = "satellite ";
  subject += quoted_field(query);
  return subject;
}

// The message naming the objects `named` (name as shown, number) that match.
std::string several(const std::string& subject,
                    std::vector<std::pair<std::string, std::uint32_t>> named) {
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

// "; did you mean ASTRA 2E, ASTRA 2F or ASTRA 2G?": up to three names of
// the objects whose compared form is a slip or two from the query's; else nothing.
std::string nearest_names(const std::vector<const sky::ElementSet*>& objects,
                          const std::string& key) {
  std::vector<std::string> keys;
  keys.reserve(objects.size());
  for (const sky::ElementSet* set : objects) {
    keys.push_back(name_key(set->name));
  }
  const std::vector<std::string_view> known(keys.begin(), keys.end());
  std::vector<std::string> names;
  for (const std::size_t index : nearest_words(key, known, 3, true)) {
    names.push_back(shown_name(objects[index]->name));
  }
  return names.empty() ? std::string() : "; did you mean " + alternatives(names) + "?";
}

}  // namespace

QueryKind classify_query(std::string_view query) {
  if (query.starts_with('#') && all_digits(query.substr(1))) {
    return QueryKind::number;
  }
  if (all_digits(query)) {
    const std::optional<std::uint32_t> number = number_of_digits(query);
    if (!number || *number > 360) {
      return QueryKind::number;
    }
  }
  if (is_cospar(query)) {
    return QueryKind::cospar;
  }
  // A longitude either way: without its letter it is one still, if refused.
  if (!plainly_no_angle(query) &&
      check_angle(query, AngleKind::longitude, BareSign::east).error.empty()) {
    return QueryKind::longitude;
  }
  return QueryKind::name;
}

LookupResult find_satellite(const Catalog& catalog, std::string_view query, sky::Instant time) {
  return CatalogIndex(catalog, time).find(query);
}

std::vector<const sky::ElementSet*> geosynchronous(const Catalog& catalog, sky::Instant time) {
  return CatalogIndex(catalog, time).geosynchronous();
}

CatalogIndex::CatalogIndex(const Catalog& catalog, sky::Instant time) : time_(time) {
  std::vector<const sky::ElementSet*> order;
  order.reserve(catalog.sets.size());
  for (const sky::ElementSet& set : catalog.sets) {
    order.push_back(&set);
  }
  std::stable_sort(
      order.begin(), order.end(),
      [](const sky::ElementSet* a, const sky::ElementSet* b) { return a->norad < b->norad; });
  const auto distance = [&](const sky::ElementSet* set) {
    return std::fabs(set->epoch.unix_seconds - time.unix_seconds);
  };
  by_position_.reserve(order.size());
  for (const sky::ElementSet* set : order) {
    if (objects_.empty() || objects_.back()->norad != set->norad) {
      objects_.push_back(set);
    } else if (stands_for(*set, distance(set), *objects_.back(), distance(objects_.back()))) {
      objects_.back() = set;
    }
    const auto object = static_cast<std::uint32_t>(objects_.size() - 1);
    const std::string key = name_key(set->name);
    by_position_.push_back(
        {static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), object});
    keys_ += key;
    if (const auto id = cospar_key(set->cospar)) {
      cospars_.push_back({*id, object});
    }
  }
  by_key_ = by_position_;
  std::sort(by_key_.begin(), by_key_.end(),
            [&](const Key& a, const Key& b) { return key(a) < key(b); });
  std::sort(cospars_.begin(), cospars_.end(),
            [](const Cospar& a, const Cospar& b) { return a.id < b.id; });
}

std::string_view CatalogIndex::key(const Key& key) const {
  return std::string_view(keys_).substr(key.start, key.size);
}

LookupResult CatalogIndex::chosen(std::string_view query,
                                  std::vector<std::uint32_t> objects) const {
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  if (objects.size() == 1) {
    return {objects_[objects.front()], {}};
  }
  std::vector<std::pair<std::string, std::uint32_t>> named;
  named.reserve(objects.size());
  for (const std::uint32_t object : objects) {
    const sky::ElementSet& set = *objects_[object];
    named.emplace_back(shown_name(set.name), set.norad);
  }
  return {nullptr, several(subject_of(query), std::move(named))};
}

std::vector<std::uint32_t> CatalogIndex::named(const std::string& wanted) const {
  std::vector<std::uint32_t> found;
  if (wanted.empty()) {
    return found;
  }
  const auto [first, last] = std::equal_range(
      by_key_.begin(), by_key_.end(), std::string_view(wanted), [&](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Key>) {
          return key(a) < b;
        } else {
          return a < key(b);
        }
      });
  for (auto at = first; at != last; ++at) {
    found.push_back(at->object);
  }
  if (!found.empty()) {
    return found;
  }
  // Every place the key occurs in the keys end to end, kept where it falls
  // within one set's key.
  const std::string_view keys(keys_);
  for (std::size_t at = keys.find(wanted); at != std::string_view::npos;
       at = keys.find(wanted, at + 1)) {
    const auto holder = std::prev(std::upper_bound(
        by_position_.begin(), by_position_.end(), at,
        [](std::size_t position, const Key& key) { return position < key.start; }));
    if (at + wanted.size() <= std::size_t{holder->start} + holder->size) {
      found.push_back(holder->object);
    }
  }
  return found;
}

LookupResult CatalogIndex::find(std::string_view query) const {
  switch (classify_query(query)) {
    case QueryKind::number: {
      const std::string_view digits = query.starts_with('#') ? query.substr(1) : query;
      const std::optional<std::uint32_t> number = number_of_digits(digits);
      const auto found = number ? std::lower_bound(objects_.begin(), objects_.end(), *number,
                                                   [](const sky::ElementSet* set, std::uint32_t n) {
                                                     return set->norad < n;
                                                   })
                                : objects_.end();
      if (found == objects_.end() || (*found)->norad != *number) {
        return {nullptr, subject_of(query) + ": no satellite numbered " +
                             std::string(significant(digits)) + " in the elements loaded"};
      }
      return {*found, {}};
    }
    case QueryKind::cospar: {
      const Cospar wanted{*cospar_key(query), 0};  // a query of this kind has its key
      const auto [first, last] =
          std::equal_range(cospars_.begin(), cospars_.end(), wanted,
                           [](const Cospar& a, const Cospar& b) { return a.id < b.id; });
      if (first == last) {
        std::string id(query);
        std::transform(id.begin(), id.end(), id.begin(), upper);
        return {nullptr, subject_of(query) + ": no satellite with COSPAR id " + id +
                             " in the elements loaded"};
      }
      std::vector<std::uint32_t> found;
      for (auto at = first; at != last; ++at) {
        found.push_back(at->object);
      }
      return chosen(query, std::move(found));
    }
    case QueryKind::longitude:
      return {nullptr,
              subject_of(query) + ": a longitude, not a satellite's name, number or COSPAR id"};
    case QueryKind::name:
      break;
  }
  const std::string key = name_key(query);
  const std::vector<std::uint32_t> found = named(key);
  if (!found.empty()) {
    return chosen(query, found);
  }
  return {nullptr, subject_of(query) +
                       ": no satellite of that name, number or COSPAR id in the elements loaded" +
                       nearest_names(objects_, key)};
}

std::vector<const sky::ElementSet*> CatalogIndex::geosynchronous() const {
  std::vector<const sky::ElementSet*> found;
  for (const sky::ElementSet* set : objects_) {
    if (is_geosynchronous(set->mean_motion)) {
      found.push_back(set);
    }
  }
  return found;
}

}  // namespace lookangle::dish
