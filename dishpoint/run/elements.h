#pragma once

// The satellites a run looks at: a longitude, or the elements loaded (from
// files or the cache) looked up by name, number or COSPAR id, held to
// --max-age over every instant the run's looks cover.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dishpoint/model/catalog.h"
#include "dishpoint/model/record.h"
#include "dishpoint/run/plan.h"
#include "sky/sgp4.h"

namespace lookangle::dish {

// `value` with `least` decimals, or as many more (up to 9) as it takes for
// the text to differ from `bound`'s: a figure beyond a limit shown beyond it.
std::string beyond(double value, double bound, int least);

// The instants a run's looks cover, the look's own among them, and what
// reaches furthest before and after it (for the messages).
struct Span {
  sky::Instant first{0};
  sky::Instant last{0};
  std::string first_what;  // "--sun-bearing's day", ...
  std::string last_what;   // "the track", ...
};

Span span_of(const LookSettings& settings);

// The satellite a SATELLITE text names; `status` says how a failure ends
// the run: 2 for a text that names nothing, 1 for a look refused.
struct SatelliteValue {
  std::optional<Satellite> satellite;
  std::string error;
  int status = 0;
  bool stale = false;  // refused for the age of its elements
};

// A satellite's motion for the searches of one look: its propagator, the
// resonance steps its propagations have reached (shared by the copies of the
// look's position function, which give the same bits whatever the order of
// their calls), and its position at the look's time.
struct Motion {
  sky::Propagator propagator;
  sky::ResonanceSteps steps;
  sky::Instant time;
  sky::Vector at_time;  // km, Earth-fixed
};

// The elements loaded, each object's propagator made once.
class Elements {
 public:
  // Elements read only when a satellite is first looked up (the cache's):
  // `loader` adds them, and returns an error for elements that cannot be read.
  void defer(std::function<std::string(Elements&)> loader) { loader_ = std::move(loader); }
  std::string load() {
    if (!loader_) {
      return {};
    }
    const auto loader = std::move(loader_);
    loader_ = nullptr;
    return loader(*this);
  }
  // The elements are the cache's, fetched then (Unix seconds, when known),
  // `age_s` before the run.
  void from_cache(std::optional<double> fetched, double age_s) {
    cache_ = true;
    fetched_ = fetched;
    fetched_age_s_ = age_s;
  }

  [[nodiscard]] bool empty() const { return !catalog_ || catalog_->sets.empty(); }
  [[nodiscard]] bool cached() const { return cache_; }
  void add(sky::ElementSet&& set) {
    index_.reset();
    if (!catalog_) {
      catalog_.emplace();
    }
    catalog_->sets.push_back(std::move(set));
  }
  // The catalogue's index at `time`, made once for every lookup of the run.
  const CatalogIndex& index(sky::Instant time) {
    if (!catalog_) {
      catalog_.emplace();
    }
    if (!index_ || index_->time().unix_seconds != time.unix_seconds) {
      index_.emplace(*catalog_, time);
    }
    return *index_;
  }

  // The instants the run's looks cover besides the look's own.
  void cover(const Span& span) { span_ = span; }

  // The satellite of `set` at `time`, or why it cannot be had. Its
  // elements are held to `max_age` at `time` and at every instant of the
  // span: beyond the limit a stationary satellite takes its slot, any other
  // is refused.
  // Drops the propagator that at() keeps for `set`, once no look will
  // need it again (--list's, which looks at each set once).
  void forget(const sky::ElementSet& set) { propagators_.erase(&set); }

  SatelliteValue at(const sky::ElementSet& set, sky::Instant time,
                    const std::optional<double>& max_age);

  // `set` held to `max_age` at `time` and at every instant of the span:
  // the refusal, or "" with `keeping` set where a stationary satellite
  // takes its slot beyond the limit. `who` names the set in the messages.
  std::string held_to_age(const sky::ElementSet& set, sky::Instant time,
                          const std::optional<double>& max_age, const std::string& who,
                          std::optional<StationKeeping>& keeping) const;

 private:
  Span span_;
  // Made with the first set: an empty catalogue's deque allocates all the
  // same, in every run that loads none.
  std::optional<Catalog> catalog_;
  std::optional<CatalogIndex> index_;
  std::map<const sky::ElementSet*, sky::Sgp4Init> propagators_;
  std::function<std::string(Elements&)> loader_;
  bool cache_ = false;
  std::optional<double> fetched_;
  double fetched_age_s_ = 0;
};

// The satellite that `text` names: a longitude or, with elements loaded, a
// name, catalogue number or COSPAR id looked up in them (at `time`).
SatelliteValue satellite_named(std::string_view text, Elements& elements, sky::Instant time,
                               const Inputs& inputs);

}  // namespace lookangle::dish
