// --list: a look at every geosynchronous object of the elements, west to east.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/io.h"
#include "common/number_text.h"
#include "common/utf8.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/out/sky_chart.h"
#include "dishpoint/run/run.h"
#include "dishpoint/run/site.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

// "Elements: cache, fetched 3 h ago" above --list's table, when its
// elements are the cache's; else nothing.
std::string cache_line(const std::vector<const Record*>& records) {
  const auto cached = std::find_if(records.begin(), records.end(), [](const Record* record) {
    return record->orbit && record->orbit->from_cache;
  });
  if (cached == records.end()) {
    return {};
  }
  const OrbitFigures& orbit = *(*cached)->orbit;
  return "Elements: cache, fetched " +
         (orbit.fetched ? ago_text(orbit.fetched_age_s) : std::string("at a time unknown")) + "\n";
}

// Every geosynchronous object of the elements, west to east.
// Sorts `records` by their satellite's longitude, equal ones kept in their
// order, moving each record in place (no second copy of them all).
void put_in_order(std::vector<Record>& records) {
  std::vector<std::pair<double, std::size_t>> keys;
  keys.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    keys.emplace_back(records[i].satellite, i);
  }
  std::sort(keys.begin(), keys.end());
  // Position i takes the record at keys[i].second: each cycle of the
  // permutation is followed once, one record held aside.
  std::vector<bool> placed(records.size(), false);
  for (std::size_t start = 0; start < records.size(); ++start) {
    if (placed[start]) {
      continue;
    }
    Record held = std::move(records[start]);
    std::size_t at = start;
    while (keys[at].second != start) {
      records[at] = std::move(records[keys[at].second]);
      placed[at] = true;
      at = keys[at].second;
    }
    records[at] = std::move(held);
    placed[at] = true;
  }
}

// The objects left out for the age of their elements, in words.
std::string stale_message(std::size_t stale, const Plan& plan) {
  const sky::Instant time = plan.settings.time;
  const Span span = span_of(plan.settings);
  const bool spans =
      span.first.unix_seconds < time.unix_seconds || span.last.unix_seconds > time.unix_seconds;
  return std::to_string(stale) + (stale == 1 ? " object" : " objects") +
         " left out: elements more than " + shortest_text(*plan.inputs.max_age) + " days from " +
         (spans ? "an instant of " + sky::format_time(span.first) + " to " +
                      sky::format_time(span.last)
                : sky::format_time(time)) +
         " (see --max-age)";
}

// --list's rows, kept compact until they are in order: a sort key (the
// sub-satellite longitude, then the order of the sets) and the row's text,
// in blocks of text that never move, about 130 bytes a set for the text
// table. A row of the text table keeps its name apart from its other cells,
// since the first column is as wide as the longest name of all.
class ListRows {
 public:
  void add(double longitude, std::string_view name, std::string_view rest) {
    const Key key{longitude, static_cast<std::uint32_t>(keys_.size()), place(name, rest),
                  static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(rest.size())};
    keys_.push_back(key);
    first_ = std::max(first_, list_text_first_width(name));
  }

  // The rows, west to east, equal longitudes in the order they came.
  template <typename Row>
  void in_order(Row row) {
    std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
      return a.longitude < b.longitude || (a.longitude == b.longitude && a.index < b.index);
    });
    for (const Key& key : keys_) {
      const std::string_view text(blocks_[key.block].data() + key.at, key.name + key.rest);
      row(text.substr(0, key.name), text.substr(key.name));
    }
  }

  [[nodiscard]] std::size_t first() const { return first_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  struct Key {
    double longitude;
    std::uint32_t index;
    std::uint32_t block;
    std::uint32_t at;
    std::uint32_t name;
    std::uint32_t rest;
    Key(double lon, std::uint32_t i, std::pair<std::uint32_t, std::uint32_t> where,
        std::uint32_t name_size, std::uint32_t rest_size)
        : longitude(lon),
          index(i),
          block(where.first),
          at(where.second),
          name(name_size),
          rest(rest_size) {}
  };

  // Where the text goes: the block, and the offset within it.
  std::pair<std::uint32_t, std::uint32_t> place(std::string_view name, std::string_view rest) {
    const std::size_t size = name.size() + rest.size();
    if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
      blocks_.emplace_back().reserve(std::max(kBlock, size));
    }
    std::string& block = blocks_.back();
    const auto at = static_cast<std::uint32_t>(block.size());
    block += name;
    block += rest;
    return {static_cast<std::uint32_t>(blocks_.size() - 1), at};
  }

  std::vector<Key> keys_;
  std::vector<std::string> blocks_;
  std::size_t first_ = 0;
};

// Each geosynchronous object the list shows, its record made and handed to
// `visit` (a propagator is dropped once its look is made); the objects
// beyond their elements' age counted and said once, other errors said.
template <typename Visit>
void each_listed(Output& output, const Plan& plan, Elements& elements, const sky::Site& site,
                 const std::vector<const sky::ElementSet*>& sets, Visit visit) {
  const Inputs& inputs = plan.inputs;
  const sky::Instant time = plan.settings.time;
  std::size_t stale = 0;
  for (const sky::ElementSet* set : sets) {
    // The list shows where the elements put each object: beyond their age,
    // a stationary one's slot too is left out.
    if (beyond_age(*set, time, inputs.max_age)) {
      ++stale;
      continue;
    }
    const SatelliteValue satellite = elements.at(*set, time, inputs.max_age);
    elements.forget(*set);
    if (satellite.satellite) {
      visit(compute(*satellite.satellite, site, plan.settings));
    } else if (satellite.stale) {
      ++stale;
    } else {
      output.message(satellite.error);
    }
  }
  if (stale > 0) {
    output.message(stale_message(stale, plan));
  }
}

// --list without a chart: each record made into its row as it is computed,
// and dropped; the rows sorted and written. The bytes are those of the
// records kept and sorted.
int list_rows(Output& output, const Plan& plan, Elements& elements, const sky::Site& site,
              const std::vector<const sky::ElementSet*>& sets) {
  const bool text = plan.layout.format == Format::text;
  ListRows rows;
  std::string cache;
  Parts parts;
  bool any = false;
  each_listed(output, plan, elements, site, sets, [&](const Record& record) {
    if (!any) {
      cache = cache_line(std::vector<const Record*>{&record});
      parts = parts_of(record);
      any = true;
    }
    if (text) {
      rows.add(record.satellite, list_text_name(record), list_text_rest(record));
    } else {
      rows.add(record.satellite, {}, formatted(record, plan.layout));
    }
  });
  std::string out;
  if (text) {
    output.out(cache);
    const std::size_t first = std::max(rows.first(), list_text_first_width({}));
    output.out(list_text_heading(parts, first));
    rows.in_order([&](std::string_view name, std::string_view rest) {
      out.clear();
      append_list_text_row(out, name, first, rest);
      output.out(out);
    });
  } else {
    output.out(header(plan.layout));
    rows.in_order([&](std::string_view, std::string_view row) { output.out(row); });
  }
  return output.finish(0);
}

int run_list(Console& console, Output& output, const Plan& plan, Elements& elements,
             const sky::Site& site) {
  const Inputs& inputs = plan.inputs;
  const sky::Instant time = plan.settings.time;
  const std::vector<const sky::ElementSet*> sets = elements.index(time).geosynchronous();
  if (!inputs.svg) {
    return list_rows(output, plan, elements, site, sets);
  }
  // The chart draws every record: they are kept until the list is in order
  // (a propagator is dropped once its look is made, the order is found on
  // the longitudes alone and the records moved into it in place).
  std::vector<Record> records;
  records.reserve(sets.size());
  each_listed(output, plan, elements, site, sets,
              [&records](Record&& record) { records.push_back(std::move(record)); });
  // A record's satellite longitude is the sub-satellite point's.
  put_in_order(records);
  if (*inputs.svg == "-") {
    output.out(list_chart(site, plan.settings.mask, records, inputs.title.value_or("")));
    return output.finish(0);
  }
  int status = 0;
  const std::string chart =
      list_chart(site, plan.settings.mask, records, inputs.title.value_or(""));
  if (const int error = console.write_file(*inputs.svg, chart)) {
    output.message("cannot write " + quoted(*inputs.svg) + ": " + error_text(error));
    status = 1;
  }
  if (plan.layout.format == Format::text) {
    std::vector<const Record*> all;
    all.reserve(records.size());
    for (const Record& record : records) {
      all.push_back(&record);
    }
    output.out(cache_line(all));
    output.out(format_list_text(records));
  } else {
    output.out(header(plan.layout));
    for (const Record& record : records) {
      output.out(formatted(record, plan.layout));
    }
  }
  return output.finish(status);
}

}  // namespace

int run_list_command(Console& console, Output& output, Plan& plan, Elements& elements) {
  const Inputs& inputs = plan.inputs;
  if (std::string error = elements.load(); !error.empty()) {
    return usage_error(output, error);
  }
  if (std::string error = command_rule(plan, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  PlaceBook book(console);
  const SiteValue site = list_site(console, inputs, book);
  if (!site.error.empty()) {
    return site_failure(output, site);
  }
  if (!site.note.empty()) {
    output.message(site.note);
  }
  explain_missing_declination(output, plan.settings);
  return run_list(console, output, plan, elements, site.site);
}

}  // namespace lookangle::dish
