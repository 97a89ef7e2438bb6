#include "dishpoint/run/elements.h"

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/number_text.h"
#include "common/utf8.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/run/batch_reader.h"
#include "sky/sidereal.h"
#include "sky/time.h"

namespace lookangle::dish {

std::string beyond(double value, double bound, int least) {
  constexpr int kMost = 9;
  for (int decimals = least; decimals < kMost; ++decimals) {
    std::string text = fixed(value, decimals);
    if (text != fixed(bound, decimals)) {
      return text;
    }
  }
  return fixed(value, kMost);
}

Span span_of(const LookSettings& settings) {
  Span span{settings.time, settings.time, {}, {}};
  const auto reach = [&span](sky::Instant first, sky::Instant last, std::string_view what) {
    if (first.unix_seconds < span.first.unix_seconds) {
      span.first = first;
      span.first_what = what;
    }
    if (last.unix_seconds > span.last.unix_seconds) {
      span.last = last;
      span.last_what = what;
    }
  };
  const double from = settings.time.unix_seconds;
  if (settings.sun_outage) {
    reach(settings.time, {from + 365 * sky::kSecondsPerDay}, "the Sun outages' 365 days");
  }
  if (settings.track_s) {
    reach(settings.time, {from + *settings.track_s}, "the track");
  }
  if (settings.sun_bearing) {
    const sky::Instant day = bearing_day(settings);
    reach(day, {day.unix_seconds + sky::kSecondsPerDay}, "--sun-bearing's day");
  }
  return span;
}

namespace {

// "ASTRA 2E (39285)", the set in a message: built only for one, since a
// look that is had needs none.
std::string who_of(const sky::ElementSet& set) {
  std::string who = printable(set.name.empty() ? "unnamed" : set.name);
  who += " (";
  who += std::to_string(set.norad);
  who += ')';
  return who;
}

}  // namespace

Propagators::Kept& Propagators::of(const sky::ElementSet& set) {
  if (const auto found = where_.find(&set); found != where_.end()) {
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
  }
  if (order_.size() == kKept) {
    where_.erase(order_.back().first);
    order_.pop_back();
  }
  Kept kept;
  sky::Sgp4Init init = sky::sgp4_init(set);
  kept.error = init.error;
  if (init.ok()) {
    kept.motion = std::make_shared<Motion>();
    kept.motion->propagator = init.propagator;
  }
  order_.emplace_front(&set, std::move(kept));
  where_.emplace(&set, order_.begin());
  return order_.front().second;
}

void Propagators::forget(const sky::ElementSet& set) {
  if (const auto found = where_.find(&set); found != where_.end()) {
    order_.erase(found->second);
    where_.erase(found);
  }
}

bool beyond_age(const sky::ElementSet& set, sky::Instant time,
                const std::optional<double>& max_age) {
  return max_age && std::fabs(sky::days_between(set.epoch, time)) > *max_age;
}

namespace {

// The slot of the motion's set, found once for every look at it.
double slot_of(Motion& motion, const sky::ElementSet& set) {
  const std::lock_guard<std::mutex> hold(motion.lock);
  if (!motion.slot) {
    motion.slot = slot_longitude(set, motion.propagator);
  }
  return *motion.slot;
}

// Through the day, as the Sun searches and the tracks need it; where SGP4
// cannot go, the satellite is taken to stay where it is at the look's
// time. Beyond --max-age, a stationary satellite is at its slot. The look's
// own position `at_time` is the one found, not found again.
std::function<sky::Vector(sky::Instant)> motion_of(const std::shared_ptr<Motion>& motion,
                                                   sky::Instant time, sky::Vector at_time,
                                                   const std::optional<StationKeeping>& keeping) {
  return [motion, time, at_time, keeping](sky::Instant t) {
    if (keeping && keeping->kept(t)) {
      return sky::geostationary_position(keeping->longitude);
    }
    if (t.unix_seconds == time.unix_seconds) {
      return at_time;
    }
    const std::lock_guard<std::mutex> hold(motion->lock);
    const sky::Sgp4Result state = sky::propagate(motion->propagator, t, motion->steps);
    return state.ok() ? sky::teme_to_earth_fixed(state.state.position_km, t) : at_time;
  };
}

}  // namespace

SatelliteValue Elements::at(const sky::ElementSet& set, sky::Instant time,
                            const std::optional<double>& max_age, Propagators& kept) const {
  std::optional<StationKeeping> keeping;
  if (std::string error = held_to_age(set, time, max_age, keeping); !error.empty()) {
    return {std::nullopt, std::move(error), 1, true};
  }
  Propagators::Kept& propagator = kept.of(set);
  if (propagator.error != sky::Sgp4Error::none) {
    return {std::nullopt,
            who_of(set) + ": SGP4 cannot start from these elements: " +
                std::string(sky::describe(propagator.error)),
            1};
  }
  const std::shared_ptr<Motion> motion = propagator.motion;
  if (keeping) {
    keeping->longitude = slot_of(*motion, set);
  }
  if (keeping && keeping->kept(time)) {
    // The look itself is at the slot: the figures of the mean elements,
    // the point on the equator at the geostationary radius.
    OrbitFigures figures = mean_figures(set, time);
    figures.longitude = keeping->longitude;
    figures.radius_km = sky::geostationary_radius();
    figures.from_cache = cache_;
    figures.fetched = fetched_;
    figures.fetched_age_s = fetched_age_s_;
    const sky::Vector slot = sky::geostationary_position(keeping->longitude);
    return {Satellite{keeping->longitude, motion_of(motion, time, slot, keeping),
                      std::move(figures), keeping},
            {},
            0};
  }
  if (!propagator.time || propagator.time->unix_seconds != time.unix_seconds) {
    propagator.at = satellite_at(set, motion->propagator, time);
    propagator.time = time;
  }
  if (const auto* error = std::get_if<sky::Sgp4Error>(&propagator.at)) {
    return {std::nullopt,
            who_of(set) + ": SGP4 fails at " + sky::format_time(time) + ": " +
                std::string(sky::describe(*error)),
            1};
  }
  const auto& where = std::get<SatelliteAt>(propagator.at);
  OrbitFigures figures = where.figures;
  figures.from_cache = cache_;
  figures.fetched = fetched_;
  figures.fetched_age_s = fetched_age_s_;
  return {Satellite{where.figures.longitude, motion_of(motion, time, where.position, keeping),
                    std::move(figures), keeping},
          {},
          0};
}

std::string Elements::held_to_age(const sky::ElementSet& set, sky::Instant time,
                                  const std::optional<double>& max_age,
                                  std::optional<StationKeeping>& keeping) const {
  if (!max_age) {
    return {};
  }
  const bool stationary =
      classify_orbit(set.mean_motion, set.inclination) == SatelliteClass::stationary;
  if (!stationary && beyond_age(set, time, max_age)) {
    return "elements of " + who_of(set) + " are " +
           beyond(std::fabs(sky::days_between(set.epoch, time)), *max_age, 1) + " days from " +
           sky::format_time(time) + " (more than --max-age=" + shortest_text(*max_age) + ")";
  }
  StationKeeping window{set.epoch, *max_age, 0};
  // The look itself may be beyond the limit: before the epoch is earlier,
  // after it later.
  window.earlier = window.kept(span_.first) && span_.first.unix_seconds < set.epoch.unix_seconds;
  window.later = window.kept(span_.last) && span_.last.unix_seconds > set.epoch.unix_seconds;
  const bool after = window.later;
  if (window.earlier || after) {
    if (!stationary) {
      return "elements of " + who_of(set) + " cover " + sky::format_time(window.from()) + " to " +
             sky::format_time(window.to()) + " (--max-age=" + shortest_text(*max_age) +
             "), and the run looks " +
             (after ? "as late as " + sky::format_time(span_.last) + " (" + span_.last_what
                    : "as early as " + sky::format_time(span_.first) + " (" + span_.first_what) +
             "): give elements nearer that time, or --max-age=none";
    }
    keeping = window;
  }
  return {};
}

namespace {

// The satellite that `text` names, once the elements are read: `lookup`
// finds a name, number or COSPAR id in them.
template <typename Lookup>
SatelliteValue named_in(std::string_view text, const AngleValue& value, const Elements& elements,
                        Lookup lookup) {
  if (value.bare) {
    // Digits alone may have meant a small catalogue number, which takes a "#".
    const bool digits = text.find_first_not_of("0123456789") == std::string_view::npos;
    return {std::nullopt,
            "satellite longitude " + quoted(text) + ": " + value.error +
                (digits && !elements.empty() ? " (the satellite numbered " + std::string(text) +
                                                   " is #" + std::string(text) + ")"
                                             : ""),
            2};
  }
  if (elements.empty()) {
    // A text that starts as a number is a longitude mistyped; else a name.
    const bool numeric =
        !text.empty() && std::string_view("0123456789-.:").find(text[0]) != std::string_view::npos;
    if (!numeric) {
      return {std::nullopt,
              "satellite " + quoted_field(text) +
                  ": not a longitude, and no elements are loaded to look it up in (run "
                  "dishpoint --update, give --elements or set DISHPOINT_ELEMENTS)",
              2};
    }
    return {std::nullopt, "satellite longitude " + quoted_field(text) + ": " + value.error, 2};
  }
  return lookup();
}

// The refusal of a satellite longitude written with a decimal comma (no
// name of a satellite is one), else nothing.
std::optional<std::string> comma_refusal(std::string_view text) {
  std::optional<std::string> advice = angle_comma_advice(text, AngleKind::longitude);
  if (!advice) {
    return std::nullopt;
  }
  std::string error = "satellite longitude ";
  error += quoted_field(text);
  error += ": ";
  error += *advice;
  return error;
}

// `text` read as a longitude first: the stationary satellite there, or the
// refusal of a decimal comma; none when it is to be looked up by name, with
// the angle checker's answer in `value` for the messages. What the checker
// takes is a longitude (no catalogue number or COSPAR id is one), so a batch
// line's field is read once; a text that plainly is no angle (a name) is not
// checked, its refusal never read.
std::optional<SatelliteValue> as_longitude(std::string_view text, const Inputs& inputs,
                                           AngleValue& value) {
  if (plainly_no_angle(text)) {
    return std::nullopt;
  }
  value = check_angle(text, AngleKind::longitude, inputs.positive);
  if (value.error.empty()) {
    return SatelliteValue{stationary_satellite(value.degrees), {}, 0};
  }
  if (std::optional<std::string> refusal = comma_refusal(text)) {
    return SatelliteValue{std::nullopt, std::move(*refusal), 2};
  }
  return std::nullopt;
}

}  // namespace

SatelliteValue satellite_named(std::string_view text, Elements& elements, sky::Instant time,
                               const Inputs& inputs) {
  AngleValue value;
  if (std::optional<SatelliteValue> longitude = as_longitude(text, inputs, value)) {
    return std::move(*longitude);
  }
  if (std::string error = elements.load(); !error.empty()) {
    return {std::nullopt, error, 2};
  }
  return named_in(text, value, elements, [&]() -> SatelliteValue {
    const LookupResult found = elements.index(time).find(text);
    if (found.set == nullptr) {
      return {std::nullopt, found.error, 2};
    }
    return elements.at(*found.set, time, inputs.max_age);
  });
}

SatelliteValue satellite_named(std::string_view text, const Elements& elements, sky::Instant time,
                               const Inputs& inputs, Propagators& kept) {
  AngleValue value;
  if (std::optional<SatelliteValue> longitude = as_longitude(text, inputs, value)) {
    return std::move(*longitude);
  }
  return named_in(text, value, elements, [&]() -> SatelliteValue {
    const LookupResult found = elements.ready_index().find(text);
    if (found.set == nullptr) {
      return {std::nullopt, found.error, 2};
    }
    return elements.at(*found.set, time, inputs.max_age, kept);
  });
}

}  // namespace lookangle::dish
