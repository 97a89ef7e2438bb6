#pragma once

// The satellites a run looks at: a longitude, or the elements loaded (from
// files or the cache) looked up by name, number or COSPAR id, held to
// --max-age over every instant the run's looks cover.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "dishpoint/model/catalog.h"
#include "dishpoint/model/record.h"
#include "dishpoint/model/satellite_orbit.h"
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

// A satellite's motion from its elements: its propagator, and the resonance
// steps its propagations have reached, shared by every look at the set (a
// propagation gives the same bits whatever the order of the calls before
// it). The copies of a look's position function may be called from several
// threads (a --also satellite's, read by every job): the steps are changed
// under the lock.
struct Motion {
  sky::Propagator propagator;
  std::mutex lock;
  sky::ResonanceSteps steps;
  std::optional<double> slot;  // slot_longitude(), once a look needs it
};

// Whether `set` is further than `max_age` days from `time`, before or after
// its epoch (none: never).
bool beyond_age(const sky::ElementSet& set, sky::Instant time,
                const std::optional<double>& max_age);

// The propagators made for the element sets looked at lately, with their
// resonance steps and the set's place at the last instant looked at: a name
// repeated costs a look, not an initialisation. At most kKept sets (about
// 1 KB each, and 16 bytes a resonance step reached), the least recently used
// one dropped for a new one. One job's: not to be shared between threads.
class Propagators {
 public:
  static constexpr std::size_t kKept = 256;

  struct Kept {
    sky::Sgp4Error error = sky::Sgp4Error::none;  // the initialisation's
    std::shared_ptr<Motion> motion;               // none when it failed
    std::optional<sky::Instant> time;             // the instant `at` is for
    std::variant<SatelliteAt, sky::Sgp4Error> at = sky::Sgp4Error::none;
  };

  // The set's, made now if it is not kept.
  Kept& of(const sky::ElementSet& set);
  // Drops the set's, once no look will need it again.
  void forget(const sky::ElementSet& set);
  [[nodiscard]] std::size_t size() const { return order_.size(); }

 private:
  using Entry = std::pair<const sky::ElementSet*, Kept>;
  std::list<Entry> order_;  // the most recently used first
  std::unordered_map<const sky::ElementSet*, std::list<Entry>::iterator> where_;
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
  // span: beyond the limit a stationary satellite takes its slot (at `time`
  // too), any other is refused.
  // Drops the propagator that at() keeps for `set`, once no look will
  // need it again (--list's, which looks at each set once).
  void forget(const sky::ElementSet& set) { propagators_.forget(set); }

  SatelliteValue at(const sky::ElementSet& set, sky::Instant time,
                    const std::optional<double>& max_age) {
    return at(set, time, max_age, propagators_);
  }

  // As at(), with the propagators of `kept` (a job's own): the elements
  // themselves are only read, so that jobs may look them up at once.
  SatelliteValue at(const sky::ElementSet& set, sky::Instant time,
                    const std::optional<double>& max_age, Propagators& kept) const;

  // Whether every satellite may be looked up without changing the elements:
  // none wait to be read, and those loaded are indexed at `time`.
  [[nodiscard]] bool ready(sky::Instant time) const {
    return !loader_ && (empty() || (index_ && index_->time().unix_seconds == time.unix_seconds));
  }
  // The index at `time`, once ready(time).
  [[nodiscard]] const CatalogIndex& ready_index() const { return *index_; }

  // `set` held to `max_age` at `time` and at every instant of the span:
  // the refusal, or "" with `keeping` set where a stationary satellite
  // takes its slot beyond the limit (its longitude left for at() to find).
  std::string held_to_age(const sky::ElementSet& set, sky::Instant time,
                          const std::optional<double>& max_age,
                          std::optional<StationKeeping>& keeping) const;

 private:
  Span span_;
  // Made with the first set: an empty catalogue's deque allocates all the
  // same, in every run that loads none.
  std::optional<Catalog> catalog_;
  std::optional<CatalogIndex> index_;
  Propagators propagators_;
  std::function<std::string(Elements&)> loader_;
  bool cache_ = false;
  std::optional<double> fetched_;
  double fetched_age_s_ = 0;
};

// The satellite that `text` names: a longitude or, with elements loaded, a
// name, catalogue number or COSPAR id looked up in them (at `time`).
SatelliteValue satellite_named(std::string_view text, Elements& elements, sky::Instant time,
                               const Inputs& inputs);

// As satellite_named, from elements that are ready(time), with a job's own
// propagators: the elements are only read.
SatelliteValue satellite_named(std::string_view text, const Elements& elements, sky::Instant time,
                               const Inputs& inputs, Propagators& kept);

}  // namespace lookangle::dish
