#include "dishpoint/program.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/decimal.h"
#include "common/io.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/angles.h"
#include "dishpoint/batch.h"
#include "dishpoint/catalog.h"
#include "dishpoint/completions.h"
#include "dishpoint/formats.h"
#include "dishpoint/options.h"
#include "dishpoint/plan.h"
#include "dishpoint/rotator.h"
#include "dishpoint/sky_chart.h"
#include "dishpoint/update.h"
#include "readers/element_files.h"
#include "readers/horizon_file.h"
#include "sky/horizon.h"
#include "sky/sidereal.h"
#include "sky/sun_table.h"
#include "sky/track.h"
#include "sky/wmm.h"

namespace lookangle::dish {

namespace {

constexpr std::string_view kProgram = "dishpoint";

using Output = ProgramOutput;

int usage_error(Output& output, std::string_view what) {
  output.message(what);
  output.raw_message("Try 'dishpoint --help'.");
  // The message is the whole answer: nothing goes to standard output.
  return 2;
}

// A CSV line with the mounting's columns before its line end.
std::string with_mounting(std::string line, const std::string& columns) {
  line.insert(line.size() - 1, columns);
  return line;
}

std::string header(const Layout& layout) {
  if (layout.format != Format::csv) {
    return {};
  }
  if (layout.outage_rows) {
    return outage_csv_header(layout.local);
  }
  if (layout.track_rows) {
    return track_csv_header(layout.local);
  }
  return layout.bearing_rows
             ? bearing_csv_header(layout.local)
             : with_mounting(csv_header(layout.obstacles, layout.horizon, layout.local),
                             mounting_csv_header(layout.mounting));
}

std::string formatted(const Record& record, const Layout& layout) {
  switch (layout.format) {
    case Format::text:
      return format_text(record);
    case Format::json:
      return format_json(record);
    case Format::csv:
      if (layout.outage_rows) {
        return format_outage_csv(record);
      }
      if (layout.track_rows) {
        return format_track_csv(record);
      }
      return layout.bearing_rows
                 ? format_bearing_csv(record)
                 : with_mounting(format_csv(record, layout.obstacles, layout.horizon),
                                 format_mounting_csv(record, layout.mounting));
  }
  return {};
}

// The observer's site from its two angles; `error` names the bad one.
struct SiteValue {
  sky::Site site{};
  std::string error;
};

SiteValue read_site(std::string_view longitude, std::string_view latitude,
                    std::string_view longitude_name, std::string_view latitude_name,
                    const Options& options) {
  const AngleValue lon = check_angle(longitude, AngleKind::longitude, options.positive);
  if (!lon.error.empty()) {
    return {{},
            std::string(longitude_name) + " " + quoted_field(longitude) + ": " + lon.error +
                decimal_comma_hint(longitude)};
  }
  const AngleValue lat = check_angle(latitude, AngleKind::latitude);
  if (!lat.error.empty()) {
    return {{},
            std::string(latitude_name) + " " + quoted_field(latitude) + ": " + lat.error +
                decimal_comma_hint(latitude)};
  }
  return {{lat.degrees, lon.degrees, options.height_m}, {}};
}

// Whether an operand is a site as a map copies it, LAT,LON: no angle has a comma.
bool is_map_site(std::string_view operand) { return operand.find(',') != std::string_view::npos; }

// The site of one operand LAT,LON in signed decimal degrees, north and east
// positive, as a map copies it: "53.48,-2.24", "53.48, -2.24".
SiteValue map_site(std::string_view operand, double height_m) {
  const auto number = [](std::string_view text) { return read_decimal(trim(text)); };
  const auto comma = operand.find(',');
  const std::optional<double> lat = number(operand.substr(0, comma));
  const std::optional<double> lon = number(operand.substr(comma + 1));
  const std::string label = "observer position " + quoted(operand) + ": ";
  if (!lat || !lon) {
    return {{}, label + "not LAT,LON in signed decimal degrees, east positive (53.48,-2.24)"};
  }
  if (std::fabs(*lat) > 90) {
    return {{}, label + "a latitude beyond 90\u00B0"};
  }
  if (std::fabs(*lon) > 180) {
    return {{}, label + "a longitude beyond 180\u00B0"};
  }
  return {{*lat + 0.0, sky::normalise_longitude(*lon) + 0.0, height_m}, {}};
}

// `value` with `least` decimals, or as many more (up to 9) as it takes for
// the text to differ from `bound`'s: a figure beyond a limit shown beyond it.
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

// The instants a run's looks cover, the look's own among them, and what
// reaches furthest before and after it (for the messages).
struct Span {
  sky::Instant first{0};
  sky::Instant last{0};
  std::string first_what;  // "--sun-bearing's day", ...
  std::string last_what;   // "the track", ...
};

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
                    const std::optional<double>& max_age) {
    const std::string who =
        printable(set.name.empty() ? "unnamed" : set.name) + " (" + std::to_string(set.norad) + ")";
    std::optional<StationKeeping> keeping;
    if (std::string error = held_to_age(set, time, max_age, who, keeping); !error.empty()) {
      return {std::nullopt, std::move(error), 1, true};
    }
    auto found = propagators_.find(&set);
    if (found == propagators_.end()) {
      found = propagators_.emplace(&set, sky::sgp4_init(set)).first;
    }
    const sky::Sgp4Init& init = found->second;
    if (!init.ok()) {
      return {std::nullopt,
              who + ": SGP4 cannot start from these elements: " +
                  std::string(sky::describe(init.error)),
              1};
    }
    const auto at = satellite_at(set, init.propagator, time);
    if (const auto* error = std::get_if<sky::Sgp4Error>(&at)) {
      return {std::nullopt,
              who + ": SGP4 fails at " + sky::format_time(time) + ": " +
                  std::string(sky::describe(*error)),
              1};
    }
    const auto& where = std::get<SatelliteAt>(at);
    OrbitFigures figures = where.figures;
    figures.from_cache = cache_;
    figures.fetched = fetched_;
    figures.fetched_age_s = fetched_age_s_;
    // Through the day, as the Sun searches and the tracks need it; where
    // SGP4 cannot go, the satellite is taken to stay where it is at the
    // look's time. Beyond --max-age, a stationary satellite is at its slot.
    // The look's own position is the one found, not found again.
    auto motion = std::make_shared<Motion>(Motion{init.propagator, {}, time, where.position});
    auto position = [motion, keeping](sky::Instant t) {
      if (keeping && keeping->kept(t)) {
        return sky::geostationary_position(keeping->longitude);
      }
      if (t.unix_seconds == motion->time.unix_seconds) {
        return motion->at_time;
      }
      const sky::Sgp4Result state = sky::propagate(motion->propagator, t, motion->steps);
      return state.ok() ? sky::teme_to_earth_fixed(state.state.position_km, t) : motion->at_time;
    };
    return {Satellite{where.figures.longitude, position, std::move(figures), keeping}, {}, 0};
  }

  // `set` held to `max_age` at `time` and at every instant of the span:
  // the refusal, or "" with `keeping` set where a stationary satellite
  // takes its slot beyond the limit. `who` names the set in the messages.
  std::string held_to_age(const sky::ElementSet& set, sky::Instant time,
                          const std::optional<double>& max_age, const std::string& who,
                          std::optional<StationKeeping>& keeping) const {
    const double age = sky::days_between(set.epoch, time);
    if (max_age && std::fabs(age) > *max_age) {
      return "elements of " + who + " are " + beyond(std::fabs(age), *max_age, 1) + " days from " +
             sky::format_time(time) + " (more than --max-age=" + shortest_text(*max_age) + ")";
    }
    if (max_age) {
      StationKeeping window{set.epoch, *max_age, mean_longitude_at_epoch(set)};
      window.earlier = window.kept(span_.first);
      window.later = window.kept(span_.last);
      const bool after = window.later;
      if (window.earlier || after) {
        if (classify_orbit(set.mean_motion, set.inclination) != SatelliteClass::stationary) {
          return "elements of " + who + " cover " + sky::format_time(window.from()) + " to " +
                 sky::format_time(window.to()) + " (--max-age=" + shortest_text(*max_age) +
                 "), and the run looks " +
                 (after
                      ? "as late as " + sky::format_time(span_.last) + " (" + span_.last_what
                      : "as early as " + sky::format_time(span_.first) + " (" + span_.first_what) +
                 "): give elements nearer that time, or --max-age=none";
        }
        keeping = window;
      }
    }
    return {};
  }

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
                               const Options& options) {
  // What the angle checker takes is a longitude (no catalogue number or
  // COSPAR id is one), so a batch line's field is read once.
  const AngleValue value = check_angle(text, AngleKind::longitude, options.positive);
  if (value.error.empty()) {
    return {stationary_satellite(value.degrees), {}, 0};
  }
  if (std::string error = elements.load(); !error.empty()) {
    return {std::nullopt, error, 2};
  }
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
    return {
        std::nullopt,
        "satellite longitude " + quoted_field(text) + ": " + value.error + decimal_comma_hint(text),
        2};
  }
  const LookupResult found = elements.index(time).find(text);
  if (found.set == nullptr) {
    return {std::nullopt, found.error, 2};
  }
  return elements.at(*found.set, time, options.max_age);
}

// The file as messages name it.
std::string shown_file(const std::string& file) {
  return is_standard_input(file) ? "standard input" : file;
}

// Standard input as a file: its bytes as they come, to the end of input,
// which under the DOS conventions a Ctrl-Z also marks.
class StandardInputFile final : public InputFile {
 public:
  explicit StandardInputFile(Console& console)
      : console_(console), ctrl_z_ends_input_(console.conventions().ctrl_z_ends_input) {}

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    if (ended_) {
      return 0;
    }
    const std::ptrdiff_t got = console_.read_input(buffer, capacity);
    if (got > 0 && ctrl_z_ends_input_) {
      if (const void* at = std::memchr(buffer, 0x1A, static_cast<std::size_t>(got))) {
        ended_ = true;
        return static_cast<const char*>(at) - buffer;
      }
    }
    return got;
  }

 private:
  Console& console_;
  bool ctrl_z_ends_input_;
  bool ended_ = false;
};

// Opens the file, or standard input for "-", to be read as it comes.
// Returns 0, or the errno of the failure.
int open_named(Console& console, const std::string& file, std::unique_ptr<InputFile>& input) {
  if (!is_standard_input(file)) {
    return console.open_file(file, input);
  }
  input = std::make_unique<StandardInputFile>(console);
  return 0;
}

// The bytes of an open file, for the readers.
ByteSource source_of(InputFile& file) {
  return [&file](char* buffer, std::size_t capacity) { return file.read(buffer, capacity); };
}

// Reads a horizon profile into `points`; a file that cannot be read, or with
// any bad line (each named as it is read), is a usage error, returned.
std::string load_horizon(Console& console, Output& output, const std::string& file,
                         std::vector<sky::HorizonPoint>& points) {
  std::unique_ptr<InputFile> input;
  if (const int error = open_named(console, file, input)) {
    return "cannot read the horizon " + quoted(shown_file(file)) + ": " + error_text(error);
  }
  sky::HorizonFile read =
      sky::read_horizon(source_of(*input), [&](std::size_t line, const std::string& what) {
        output.message(printable(shown_file(file)) + ":" + std::to_string(line) + ": " + what);
      });
  if (read.read_error != 0) {
    return "cannot read the horizon " + quoted(shown_file(file)) + ": " +
           error_text(read.read_error);
  }
  if (!read.refused.empty()) {
    return "horizon " + quoted(shown_file(file)) +
           (read.refused_line > 0 ? ":" + std::to_string(read.refused_line) : "") + ": " +
           read.refused;
  }
  if (read.bad_lines > 0) {
    return "horizon " + quoted(shown_file(file)) + ": " + std::to_string(read.bad_lines) +
           (read.bad_lines == 1 ? " bad line" : " bad lines") +
           ": a profile with holes in it is not used";
  }
  points = std::move(read.points);
  return {};
}

// The cache of --update, when neither the options nor the environment name
// elements: read when a satellite is first looked up. A cache that is not
// there leaves the elements empty.
void defer_cache(Console& console, Output& output, Elements& elements) {
  elements.defer([&console, &output](Elements& into) -> std::string {
    const std::optional<CachePaths> paths = console_cache_paths(console);
    if (!paths) {
      return {};
    }
    std::unique_ptr<InputFile> input;
    if (const int error = console.open_file(paths->elements, input)) {
      return error == ENOENT ? std::string()
                             : "cannot read the cached elements " + quoted(paths->elements) + ": " +
                                   error_text(error) + " (run dishpoint --update)";
    }
    const sky::ElementSummary read =
        sky::read_elements(source_of(*input), paths->elements,
                           {[&into](sky::ElementSet&& set) { into.add(std::move(set)); },
                            [&](sky::ElementDiagnostic&& problem) {
                              output.message(printable(paths->elements) + ":" +
                                             std::to_string(problem.line) + ": " + problem.what);
                            }});
    if (read.read_error != 0) {
      return "cannot read the cached elements " + quoted(paths->elements) + ": " +
             error_text(read.read_error) + " (run dishpoint --update)";
    }
    if (!read.refused.empty()) {
      return "cached elements " + quoted(paths->elements) + ": " + read.refused +
             " (run dishpoint --update)";
    }
    std::optional<FetchRecord> record;
    if (std::string kept; console.read_file(paths->record, kept) == 0) {
      record = parse_record(kept);
    }
    const double now = console.now();
    into.from_cache(record ? std::optional<double>(record->fetched) : std::nullopt,
                    record ? now - record->fetched : 0);
    return {};
  });
}

// The element files of the run: the options', or else the environment's.
std::vector<std::string> element_files(Console& console, const Options& options) {
  std::vector<std::string> files = options.elements;
  if (files.empty()) {
    const char* fallback = console.environment("DISHPOINT_ELEMENTS");
    if (fallback != nullptr && *fallback != '\0') {
      files.emplace_back(fallback);
    }
  }
  return files;
}

// The usage error of a file to write that is one of the files read, under
// whatever name: the chart would replace the elements or the horizon.
std::string overwrite_error(Console& console, const Options& options,
                            const std::vector<std::string>& elements) {
  if (!options.svg || *options.svg == "-") {
    return {};
  }
  const auto refusal = [&](std::string_view what, const std::string& file) {
    return "--svg " + quoted(*options.svg) + " is " + std::string(what) + " " + quoted(file) +
           ": the chart would replace it; give --svg another file";
  };
  for (const std::string& file : elements) {
    if (console.same_file(*options.svg, file)) {
      return refusal("the element file", file);
    }
  }
  if (options.horizon && console.same_file(*options.svg, *options.horizon)) {
    return refusal("the horizon profile", *options.horizon);
  }
  return {};
}

// Reads the element files, each as it comes. Each bad entry is reported and
// skipped; a file that cannot be read at all, or of which no entry could be
// used, is a usage error, returned.
std::string load_elements(Console& console, Output& output, const std::vector<std::string>& files,
                          Elements& elements) {
  if (files.empty()) {
    defer_cache(console, output, elements);
    return {};
  }
  for (const std::string& file : files) {
    std::unique_ptr<InputFile> input;
    if (const int error = open_named(console, file, input)) {
      return "cannot read elements " + quoted(shown_file(file)) + ": " + error_text(error);
    }
    const sky::ElementSummary read =
        sky::read_elements(source_of(*input), shown_file(file),
                           {[&](sky::ElementSet&& set) { elements.add(std::move(set)); },
                            [&](sky::ElementDiagnostic&& problem) {
                              output.message(printable(shown_file(file)) + ":" +
                                             std::to_string(problem.line) + ": " + problem.what);
                            }});
    if (read.read_error != 0) {
      return "cannot read elements " + quoted(shown_file(file)) + ": " +
             error_text(read.read_error);
    }
    if (!read.refused.empty()) {
      return "elements " + quoted(shown_file(file)) + ": " + read.refused;
    }
    if (read.sets == 0) {
      return "elements " + quoted(shown_file(file)) + ": " +
             (read.problems == 1
                  ? std::string("its one entry could not be used")
                  : "none of its " + std::to_string(read.problems) + " entries could be used");
    }
  }
  return {};
}

// The satellites of --also, looked up once for every look; the error, if any.
std::string load_also(const Options& options, Elements& elements, Plan& plan, int& status) {
  for (const std::string& text : options.also) {
    const SatelliteValue satellite = satellite_named(text, elements, plan.settings.time, options);
    if (!satellite.satellite) {
      status = satellite.status == 2 ? 2 : 1;
      return "--also " + quoted(text) + ": " + satellite.error;
    }
    plan.settings.also.push_back(*satellite.satellite);
  }
  return {};
}

// The names of the output's own fields in every format, which a batch's
// carried column may not take.
std::vector<std::string> output_names(const Layout& layout) {
  // JSON's keys of a record's object, and the batch's own.
  constexpr std::string_view kKeys =
      "line error satellite observer time elevation azimuth azimuth_magnetic declination "
      "declination_source compass skew range_km delay_ms visible mask arc beamwidth outage_angle "
      "outages obstacles horizon arcs track track_summary sun_bearing utc_offset";
  std::vector<std::string> names;
  for (std::size_t at = 0; at < kKeys.size();) {
    const std::size_t end = std::min(kKeys.find(' ', at), kKeys.size());
    names.emplace_back(kKeys.substr(at, end - at));
    at = end + 1;
  }
  Layout csv_layout = layout;
  csv_layout.format = Format::csv;
  csv_layout.local = true;
  const std::string csv = header(csv_layout);
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find_first_of(",\n", at);
    names.push_back(csv.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// One batch line's height: the column's, else --height's; the error, if any.
std::string batch_height(std::string_view text, const Options& options, double& height_m) {
  height_m = options.height_m;
  if (text.empty()) {
    return {};
  }
  const std::optional<double> read = read_decimal(text);
  if (!read) {
    return "height " + quoted_field(text) + ": not a number of metres";
  }
  const OptionRule& rule =
      *std::find_if(option_table().begin(), option_table().end(),
                    [](const OptionRule& r) { return r.name == OptionName::height; });
  if (!(*read >= rule.low && *read <= rule.high)) {
    return "height " + quoted_field(text) + ": outside " + fixed(rule.low, 0) + " to " +
           fixed(rule.high, 0) + " m";
  }
  height_m = *read + 0.0;
  return {};
}

// A batch's records as they go out: the CSV header once the columns are
// known, then a record for every line of data, the look or the error in its
// place.
class BatchOutput {
 public:
  BatchOutput(Output& output, const Layout& layout, const BatchReader& reader)
      : output_(output), layout_(layout), reader_(reader), look_header_(header(layout)) {}

  void header_once() {
    if (!header_written_ && layout_.format == Format::csv) {
      output_.out(batch_csv_header(look_header_, reader_.carried()));
    }
    header_written_ = true;
  }

  void look(std::size_t line, const std::vector<std::string>& values, const Record& record) {
    switch (layout_.format) {
      case Format::text:
        output_.out(first_ ? "" : "\n");
        output_.out(batch_text(formatted(record, layout_), line, reader_.carried(), values));
        break;
      case Format::json:
        // In the room the records before took.
        json_.clear();
        append_json(json_, record);
        output_.out(batch_json_start(line, reader_.carried(), values));
        output_.out(std::string_view(json_).substr(1));
        break;
      case Format::csv: {
        std::string text = formatted(record, layout_);
        append_batch_csv(text, line, values);
        output_.out(text);
        break;
      }
    }
    first_ = false;
  }

  // The error's record, and its message on standard error.
  void error(std::size_t line, const std::string& error, const std::vector<std::string>& values) {
    switch (layout_.format) {
      case Format::text:
        output_.out(first_ ? "" : "\n");
        output_.out(batch_text_error(line, error, reader_.carried(), values));
        break;
      case Format::json:
        output_.out(batch_json_error(line, error, reader_.carried(), values));
        break;
      case Format::csv:
        output_.out(batch_csv_error(look_header_, line, error, values));
        break;
    }
    first_ = false;
    output_.message("line " + std::to_string(line) + ": " + error);
    bad_ = true;
  }

  [[nodiscard]] bool bad() const { return bad_; }

 private:
  Output& output_;
  const Layout& layout_;
  const BatchReader& reader_;
  std::string look_header_;
  std::string json_;  // a JSON record, its room kept for the next
  bool header_written_ = false;
  bool first_ = true;
  bool bad_ = false;
};

// The satellite and the site a batch line asks for, or why it cannot be had.
struct BatchLook {
  SatelliteValue satellite;
  SiteValue site;
};

BatchLook batch_look(const BatchEntry& entry, Elements& elements, const Plan& plan,
                     const Options& options) {
  BatchLook look{satellite_named(entry.satellite, elements, plan.settings.time, options), {}};
  double height_m = options.height_m;
  std::string error = look.satellite.error;
  if (error.empty()) {
    error = batch_height(entry.height, options, height_m);
  }
  look.site = error.empty() ? read_site(entry.longitude, entry.latitude, "observer longitude",
                                        "observer latitude", options)
                            : SiteValue{{}, error};
  look.site.site.height_m = height_m;  // the line's own, or --height's
  return look;
}

int run_batch(Console& console, Output& output, const Plan& plan, const Options& options,
              Elements& elements, BatchReader& reader) {
  BatchOutput records(output, plan.layout, reader);
  LineReader lines(console, [&output] { output.flush(); });
  for (std::size_t number = 1; !output.failed(); ++number) {
    const LineReader::Line line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;
    }
    if (line.too_long) {
      records.header_once();
      records.error(number, "longer than " + std::to_string(kBatchLineMax) + " bytes", {});
      continue;
    }
    // A spreadsheet may start its CSV with a byte-order mark.
    const BatchEntry entry =
        reader.read(number == 1 ? without_byte_order_mark(line.text) : line.text);
    if (!reader.header_error().empty()) {
      output.message("line " + std::to_string(number) + ": " + reader.header_error());
      return output.finish(1);
    }
    if (reader.columns_known()) {
      records.header_once();
    }
    if (entry.skip) {
      continue;
    }
    if (!entry.error.empty()) {
      records.error(number, entry.error, entry.carried);
      continue;
    }
    const BatchLook look = batch_look(entry, elements, plan, options);
    if (!look.site.error.empty()) {
      records.error(number, look.site.error, entry.carried);
      continue;
    }
    records.look(number, entry.carried,
                 compute(*look.satellite.satellite, look.site.site, plan.settings));
  }
  records.header_once();
  if (const int error = lines.read_error()) {
    output.message("read error: " + error_text(error));
    return output.finish(1);
  }
  return output.finish(records.bad() ? 1 : 0);
}

// The observer from the environment, ICBM_LONG and ICBM_LAT.
SiteValue environment_site(Console& console, const Options& options) {
  const char* longitude = console.environment("ICBM_LONG");
  const char* latitude = console.environment("ICBM_LAT");
  if (longitude == nullptr || latitude == nullptr) {
    return {{},
            std::string("no observer position: give LONGITUDE and LATITUDE, or set ICBM_LONG and "
                        "ICBM_LAT (") +
                (longitude == nullptr ? "ICBM_LONG" : "ICBM_LAT") + " is not set)"};
  }
  return read_site(longitude, latitude, "ICBM_LONG", "ICBM_LAT", options);
}

// The observer of one look: the operands, or the environment when only the
// satellite is given.
SiteValue operand_site(Console& console, const Options& options) {
  const auto& operands = options.operands;
  if (operands.empty()) {
    return {{}, "missing operand: SATELLITE"};
  }
  if (operands.size() == 2 && is_map_site(operands[1])) {
    return map_site(operands[1], options.height_m);
  }
  if (operands.size() == 2) {
    return {{}, "missing operand: LATITUDE after LONGITUDE " + quoted(operands[1])};
  }
  if (operands.size() > 2 && is_map_site(operands[1])) {
    return {{}, "extra operand " + quoted(operands[2]) + " (LAT,LON is the whole site)"};
  }
  if (operands.size() > 3) {
    return {{}, "extra operand " + quoted(operands[3])};
  }
  if (operands.size() == 3) {
    return read_site(operands[1], operands[2], "observer longitude", "observer latitude", options);
  }
  return environment_site(console, options);
}

// The observer of --list: LONGITUDE LATITUDE, or the environment.
SiteValue list_site(Console& console, const Options& options) {
  const auto& operands = options.operands;
  if (operands.size() > 1 && is_map_site(operands[0])) {
    return {{},
            "extra operand " + quoted(operands[1]) +
                " (LAT,LON is the whole site; --list takes no SATELLITE)"};
  }
  if (operands.size() == 1 && is_map_site(operands[0])) {
    return map_site(operands[0], options.height_m);
  }
  if (operands.size() == 1) {
    return {{},
            "missing operand: LATITUDE after LONGITUDE " + quoted(operands[0]) +
                " (--list takes no SATELLITE)"};
  }
  if (operands.size() > 2) {
    return {{}, "extra operand " + quoted(operands[2]) + " (--list takes no SATELLITE)"};
  }
  if (operands.size() == 2) {
    return read_site(operands[0], operands[1], "observer longitude", "observer latitude", options);
  }
  return environment_site(console, options);
}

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

int run_list(Console& console, Output& output, const Plan& plan, const Options& options,
             Elements& elements, const sky::Site& site) {
  const sky::Instant time = plan.settings.time;
  // Every object's record is kept until the list is in order: nothing more
  // (a propagator is dropped once its look is made, the order is found on
  // the longitudes alone and the records moved into it in place).
  const std::vector<const sky::ElementSet*> sets = elements.index(time).geosynchronous();
  std::vector<Record> records;
  records.reserve(sets.size());
  std::size_t stale = 0;
  for (const sky::ElementSet* set : sets) {
    const SatelliteValue satellite = elements.at(*set, time, options.max_age);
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
    const Span span = span_of(plan.settings);
    const bool spans =
        span.first.unix_seconds < time.unix_seconds || span.last.unix_seconds > time.unix_seconds;
    output.message(std::to_string(stale) + (stale == 1 ? " object" : " objects") +
                   " left out: elements more than " + shortest_text(*options.max_age) +
                   " days from " +
                   (spans ? "an instant of " + sky::format_time(span.first) + " to " +
                                sky::format_time(span.last)
                          : sky::format_time(time)) +
                   " (see --max-age)");
  }
  // A record's satellite longitude is the sub-satellite point's.
  put_in_order(records);
  int status = 0;
  if (options.svg) {
    const std::string chart =
        list_chart(site, plan.settings.mask, records, options.title.value_or(""));
    if (*options.svg == "-") {
      output.out(chart);
      return output.finish(0);
    }
    if (const int error = console.write_file(*options.svg, chart)) {
      output.message("cannot write " + quoted(*options.svg) + ": " + error_text(error));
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

// Drives the rotator along the record's track, in real time: each position
// as the rotator takes it, on standard output.
int run_rotator(Console& console, Output& output, const Options& options, const Record& record) {
  const RotatorAddress& where = *options.rotctld;
  const TrackLooks& track = *record.track;
  // Never below the mask or the horizon profile: said once, before the run.
  if (std::all_of(track.below.begin(), track.below.end(),
                  [](sky::Below below) { return below != sky::Below::no; })) {
    output.message("the satellite is " + below_text(record) +
                   ", all along the track: no position for the rotator");
    return output.finish(1);
  }
  std::unique_ptr<Link> link;
  if (const int error = console.connect_tcp(where.host, where.port, kRotatorTimeoutMs, link)) {
    output.message("cannot reach the rotator at " + quoted(where.given) + ": " +
                   link_error_text(error));
    return output.finish(1);
  }
  if (!track.below_stretches.empty()) {
    output.message("the satellite is " + below_text(record) +
                   ": the rotator holds its last position there");
  }
  console.watch_interrupts();
  RotatorIo io = rotator_io(console, *link);
  io.acknowledged = [&output](const sky::TrackPoint& point) {
    output.out(format_rotator_position(point));
    output.flush();
  };
  const RotatorRun run = drive_rotator(track.points, io, track.below);
  if (!run.error.empty()) {
    output.message(run.error);
    return output.finish(1);
  }
  if (run.interrupted) {
    output.message("stopped by a signal after " + std::to_string(run.acknowledged) + " of " +
                   std::to_string(record.track->points.size()) + " positions");
    return output.finish(1);
  }
  return output.finish(0);
}

int run_look(Console& console, Output& output, const Plan& plan, const Options& options,
             const Satellite& satellite, const sky::Site& site) {
  const Record record = compute(satellite, site, plan.settings);
  if (options.rotctld) {
    return run_rotator(console, output, options, record);
  }
  if (options.svg && *options.svg == "-") {
    output.out(sky_chart(record, options.title.value_or("")));
    return output.finish(0);
  }
  int status = 0;
  if (options.svg) {
    if (const int error =
            console.write_file(*options.svg, sky_chart(record, options.title.value_or("")))) {
      output.message("cannot write " + quoted(*options.svg) + ": " + error_text(error));
      status = 1;
    }
  }
  output.out(header(plan.layout));
  output.out(formatted(record, plan.layout));
  return output.finish(status);
}

// Says once why there is no magnetic azimuth, when there is none to give.
void explain_missing_declination(Output& output, const Options& options,
                                 const LookSettings& settings) {
  const double year = settings.decimal_year;
  if (!options.declination && !sky::wmm2025_valid(year)) {
    output.message(
        "no magnetic azimuth: the World Magnetic Model 2025 covers 2025.0 to 2030.0, not " +
        beyond(year, year < 2025 ? 2025 : 2030, 2) + " (give --declination)");
  }
}

// The three kinds of run, once the options are good and the files read.
int run_list_command(Console& console, Output& output, Plan& plan, const Options& options,
                     Elements& elements) {
  if (std::string error = elements.load(); !error.empty()) {
    return usage_error(output, error);
  }
  if (std::string error = command_rule(options, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  const SiteValue site = list_site(console, options);
  if (!site.error.empty()) {
    return usage_error(output, site.error);
  }
  explain_missing_declination(output, options, plan.settings);
  return run_list(console, output, plan, options, elements, site.site);
}

int run_look_command(Console& console, Output& output, Plan& plan, const Options& options,
                     Elements& elements) {
  const SiteValue site = operand_site(console, options);
  // The satellite is named first on the command line: its error comes first.
  const SatelliteValue satellite =
      options.operands.empty()
          ? SatelliteValue{}
          : satellite_named(options.operands[0], elements, plan.settings.time, options);
  if (satellite.status == 2) {
    return usage_error(output, satellite.error);
  }
  if (!site.error.empty()) {
    return usage_error(output, site.error);
  }
  if (!satellite.satellite) {
    output.message(satellite.error);
    return output.finish(1);
  }
  explain_missing_declination(output, options, plan.settings);
  return run_look(console, output, plan, options, *satellite.satellite, site.site);
}

int run_batch_command(Console& console, Output& output, Plan& plan, const Options& options,
                      Elements& elements) {
  if (std::string error = command_rule(options, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  BatchReader reader(options.separator, options.columns, output_names(plan.layout));
  if (!reader.columns_error().empty()) {
    return usage_error(output, reader.columns_error());
  }
  explain_missing_declination(output, options, plan.settings);
  return run_batch(console, output, plan, options, elements, reader);
}

// With --local, the text's times in the console's zone.
void use_local_zone(Console& console, const Options& options, Plan& plan) {
  if (options.local) {
    plan.settings.local = [&console](sky::Instant t) { return console.local_zone(t.unix_seconds); };
  }
}

}  // namespace

int run_dishpoint(Console& console, std::span<const std::string_view> args) {
  Output output(console, kProgram);
  const CommandLine command = parse_command_line(args);
  if (!command.error.empty()) {
    return usage_error(output, command.error);
  }
  const Options& options = command.options;
  Plan plan{};
  if (std::string error = plan_from(options, console.now(), plan); !error.empty()) {
    return usage_error(output, error);
  }
  switch (plan.command) {
    case Command::help:
    case Command::version:
      output.out(plan.command == Command::help ? help_text() : version_text());
      return output.finish(0);
    case Command::completions:
      output.out(completion_script(*options.completions));
      return output.finish(0);
    case Command::update:
      return run_update(console, output, options);
    case Command::list:
    case Command::batch:
    case Command::look:
      break;
  }
  use_local_zone(console, options, plan);
  const sky::WmmYear magnetic_year = sky::wmm2025_year(plan.settings.decimal_year);
  plan.settings.magnetic_year = &magnetic_year;
  // The Sun's place over the outages' year, for every search of the run.
  const sky::SunTable sun_table =
      plan.settings.sun_outage ? sky::SunTable(plan.settings.time, 365) : sky::SunTable();
  plan.settings.sun_table = &sun_table;
  const std::vector<std::string> files = element_files(console, options);
  if (std::string error = overwrite_error(console, options, files); !error.empty()) {
    return usage_error(output, error);
  }
  Elements elements;
  elements.cover(span_of(plan.settings));
  if (std::string error = load_elements(console, output, files, elements); !error.empty()) {
    return usage_error(output, error);
  }
  if (std::string error = elements_rule(options, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  std::vector<sky::HorizonPoint> horizon;
  HorizonArcs horizon_arcs;
  if (options.horizon) {
    if (std::string error = load_horizon(console, output, *options.horizon, horizon);
        !error.empty()) {
      return usage_error(output, error);
    }
    plan.settings.horizon = &horizon;
    plan.settings.horizon_arcs = &horizon_arcs;
  }
  int also_status = 0;
  if (std::string error = load_also(options, elements, plan, also_status); !error.empty()) {
    if (also_status == 2) {
      return usage_error(output, error);
    }
    output.message(error);
    return output.finish(1);
  }
  switch (plan.command) {
    case Command::list:
      return run_list_command(console, output, plan, options, elements);
    case Command::batch:
      return run_batch_command(console, output, plan, options, elements);
    default:
      return run_look_command(console, output, plan, options, elements);
  }
}

}  // namespace lookangle::dish
