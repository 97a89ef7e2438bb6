// --list: a look at every geosynchronous object of the elements, west to east.
#include <algorithm>
#include <cstddef>
#include <string>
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
std::string cache_line(const std::vector<Record>& records) {
  const auto cached = std::find_if(records.begin(), records.end(), [](const Record& record) {
    return record.orbit && record.orbit->from_cache;
  });
  if (cached == records.end()) {
    return {};
  }
  const OrbitFigures& orbit = *cached->orbit;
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

int run_list(Console& console, Output& output, const Plan& plan, Elements& elements,
             const sky::Site& site) {
  const Inputs& inputs = plan.inputs;
  const sky::Instant time = plan.settings.time;
  // Every object's record is kept until the list is in order: nothing more
  // (a propagator is dropped once its look is made, the order is found on
  // the longitudes alone and the records moved into it in place).
  const std::vector<const sky::ElementSet*> sets = elements.index(time).geosynchronous();
  std::vector<Record> records;
  records.reserve(sets.size());
  std::size_t stale = 0;
  for (const sky::ElementSet* set : sets) {
    const SatelliteValue satellite = elements.at(*set, time, inputs.max_age);
    elements.forget(*set);
    if (satellite.satellite) {
      records.push_back(compute(*satellite.satellite, site, plan.settings));
    } else if (satellite.stale) {
      ++stale;
    } else {
      output.message(satellite.error);
    }
  }
  if (stale > 0) {
    output.message(stale_message(stale, plan));
  }
  // A record's satellite longitude is the sub-satellite point's.
  put_in_order(records);
  if (inputs.svg && *inputs.svg == "-") {
    output.out(list_chart(site, plan.settings.mask, records, inputs.title.value_or("")));
    return output.finish(0);
  }
  int status = 0;
  if (inputs.svg) {
    const std::string chart =
        list_chart(site, plan.settings.mask, records, inputs.title.value_or(""));
    if (const int error = console.write_file(*inputs.svg, chart)) {
      output.message("cannot write " + quoted(*inputs.svg) + ": " + error_text(error));
      status = 1;
    }
  }
  if (plan.layout.format == Format::text) {
    output.out(cache_line(records));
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
