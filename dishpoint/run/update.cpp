// --update: the element service asked for the geosynchronous group, as a
// good client of it asks, and the answer kept in the cache.
#include "dishpoint/model/update.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/http.h"
#include "common/utf8.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/run/files.h"
#include "dishpoint/run/run.h"
#include "dishpoint/version.h"
#include "readers/element_files.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

// The value of an option, else of its variable, else empty.
std::string option_or_variable(Console& console, const std::optional<std::string>& option,
                               const char* variable) {
  // An option that was given wins even when its text is empty: the variable is then not consulted,
  // and the caller gets the empty string.
  if (option) {
    return *option;
  }
  const char* value = console.environment(variable);
  // An unset variable and one set to nothing look the same to the callers, which test only for an
  // empty string.
  return value != nullptr ? value : "";
}

// Test hooks: DISHPOINT_IDLE_TIMEOUT and DISHPOINT_TOTAL_TIMEOUT, whole
// seconds from 1 to the `usual`, shorten the wait for a server that stalls
// or drips and the whole download's; any other value is the usual.
int hook_seconds(Console& console, const char* variable, int usual) {
  const char* value = console.environment(variable);
  if (value == nullptr) {
    return usual;
  }
  const std::string_view text(value);
  int seconds = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars stops at the first character it cannot use and still reports success, so the end
  // pointer must be checked too: "5s" reads 5 but is not whole. Empty or overflowing text fails
  // through `ec`.
  const bool whole = read.ec == std::errc{} && read.ptr == text.data() + text.size();
  // With a usual of 30, "5" gives 5, while "0", "-5", "31" and "5s" all give 30: a hook can
  // shorten a limit but not lengthen or remove it.
  return whole && seconds >= 1 && seconds <= usual ? seconds : usual;
}

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Shows the download's bytes on a terminal's line, redrawn as they come.
class Progress {
 public:
  explicit Progress(Console& console) : console_(console) {}

  void show(std::uint64_t received, std::uint64_t total) {
    std::string text = "dishpoint: " + progress_text(received, total);
    // Calls that would draw the same text again write nothing.
    if (text != shown_) {
      // A carriage return moves to the line's start but erases nothing, so a shorter text is
      // padded to cover the old one: 30 characters after 34 get 4 spaces.
      const std::size_t pad = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
      console_.write_error("\r" + text + std::string(pad, ' '));
      shown_ = std::move(text);
    }
  }

  // Clears the line, for what is said next.
  void clear() {
    // When nothing was drawn, as when standard error is no terminal, nothing is written, so
    // run_update can call this unconditionally.
    if (!shown_.empty()) {
      console_.write_error("\r" + std::string(shown_.size(), ' ') + "\r");
      shown_.clear();
    }
  }

 private:
  Console& console_;
  std::string shown_;
};

// Says that this build cannot download, and how to do it another way.
// `source` is as shown_url gives it, `credentials` whether it hid some.
int no_client(ProgramOutput& output, const std::string& source, bool credentials) {
  output.message(
      "this build of dishpoint has no HTTP client (or the system lacks the "
      "libcurl it loads: Debian's libcurl4) and cannot download elements: fetch "
      "them with another tool, such as");
  output.raw_message("  curl -o geo.json '" + source + "'" +
                     (credentials ? "  (your user name and password in place of ***)" : ""));
  output.raw_message("and give the file with --elements=geo.json or DISHPOINT_ELEMENTS.");
  return output.finish(1);
}

// The request of --update, within the limits.
HttpRequest update_request(Console& console, const UpdateSettings& update,
                           const std::string& source,
                           std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.url = source;
  request.headers = std::move(headers);
  request.user_agent = "dishpoint/" + std::string(kVersion);
  request.ca_file = option_or_variable(console, update.ca_file, "DISHPOINT_CA_FILE");
  request.connect_timeout_s = kConnectTimeout_s;
  request.idle_timeout_s = hook_seconds(console, "DISHPOINT_IDLE_TIMEOUT", kIdleTimeout_s);
  request.least_bytes_per_s = kLeastBytesPerSecond;
  request.total_timeout_s = hook_seconds(console, "DISHPOINT_TOTAL_TIMEOUT", kTotalTimeout_s);
  request.max_bytes = kMostDownloadBytes;
  return request;
}

// An answer of another status than 200 and 304: said, and not retried.
int refuse_status(ProgramOutput& output, const HttpResponse& response, const std::string& source,
                  const std::string& kept) {
  std::string what = source;
  what += " answered ";
  what += std::to_string(response.status);
  if (!response.reason.empty()) {
    what += ' ';
    what += printable(response.reason);
  }
  // Integer division puts 300 to 399 together: 302 / 100 is 3. Only these statuses show the
  // location and the hint about --source.
  const bool moved = response.status / 100 == 3;
  if (!response.location.empty() && moved) {
    what += ", to ";
    what += quoted(response.location);
  }
  if (const std::string line = first_line(response.body); !line.empty()) {
    what += ": " + line;
  }
  output.message(what);
  output.message("no retry" + kept +
                 (moved ? " (check the new address and give it with --source)" : ""));
  return output.finish(1);
}

// A 200: checked, then the cache replaced by it, the elements first. An
// answer whose entries are mostly bad does not replace a usable cache.
// `source` is as shown_url gives it.
int keep_answer(Console& console, ProgramOutput& output, const CachePaths& paths,
                const HttpResponse& response, const std::string& source, double now,
                const std::string& kept, bool cache_usable) {
  // The whole body is parsed before anything is written, so a refused answer leaves the cache
  // files untouched.
  const sky::ElementFile read = sky::read_elements(response.body, paths.elements);
  // The first reason found stands, since each later test requires `refused` to be still empty.
  std::string refused = read.refused;
  if (refused.empty() && read.format != sky::ElementFormat::omm_json) {
    refused = "not OMM JSON";
  } else if (refused.empty() && read.sets.empty()) {
    refused = "no element set in it";
  } else if (refused.empty() && cache_usable && read.problems.size() > read.sets.size()) {
    refused = std::to_string(read.problems.size()) + " of its " +
              std::to_string(read.problems.size() + read.sets.size()) +
              " entries are bad, and the cache's are good";
  }
  if (!refused.empty()) {
    output.message("the answer of " + url_host(source) + " is not usable: " + refused + kept);
    return output.finish(1);
  }
  if (const int error = console.make_folders(paths.folder)) {
    output.message("cannot make the cache folder " + quoted(paths.folder) + ": " +
                   error_text(error));
    return output.finish(1);
  }
  // The elements go before the record because the record holds the validators of a later
  // conditional request. In the other order, a failed write of the elements would leave new
  // validators beside old elements, and a later 304 would call those current.
  if (const int error = console.write_file(paths.elements, response.body)) {
    output.message("cannot write " + quoted(paths.elements) + ": " + error_text(error) + kept);
    return output.finish(1);
  }
  const FetchRecord fetched{source, now, now, response.last_modified, response.etag};
  // By now the elements are already replaced, so this message leaves out `kept`.
  if (const int error = console.write_file(paths.record, format_record(fetched))) {
    output.message("cannot write " + quoted(paths.record) + ": " + error_text(error));
    return output.finish(1);
  }
  const std::size_t sets = read.sets.size();
  output.out(std::to_string(sets) + (sets == 1 ? " set" : " sets") + ", fetched from " +
             url_host(source) + " into " + printable(paths.elements) +
             (read.problems.empty()
                  ? ""
                  : " (" + std::to_string(read.problems.size()) + " bad entries skipped)") +
             ".\n");
  return output.finish(0);
}

}  // namespace

std::string progress_text(std::uint64_t received, std::uint64_t total) {
  // A total of 0 gives no fraction to draw and would divide by zero. More received than the total
  // would make `done` exceed kBar, and the unsigned kBar - done would wrap to a huge length.
  if (total == 0 || received > total) {
    return size_text(received);
  }
  constexpr std::uint64_t kBar = 30;
  // Multiplying first keeps the fraction that integer division would lose: 500 of 1000 is 15000 /
  // 1000, so 15 marks and 15 dots. 999 of 1000 gives 29, so the bar fills only at the end.
  const std::uint64_t done = received * kBar / total;
  return size_text(received) + " of " + size_text(total) + " [" + std::string(done, '#') +
         std::string(kBar - done, '.') + "]";
}

// Everything that can be settled locally comes before the request: the source, the cache's place,
// the HTTP client and the age of the last check. Each step that ends the run returns its exit
// status: 2 for a bad source, 1 for other failures, 0 for elements that are new, current or
// checked recently enough.
int run_update(Console& console, ProgramOutput& output, const UpdateSettings& update) {
  std::string source = option_or_variable(console, update.source, "DISHPOINT_SOURCE");
  if (source.empty()) {
    source = kDefaultSource;
  }
  // What messages and the record show: never a password.
  const std::string shown = shown_url(source);
  if (const std::string error = check_source(source); !error.empty()) {
    output.message("--source " + quoted(shown) + ": " + error);
    output.raw_message("Try 'dishpoint --help'.");
    return 2;
  }
  const std::optional<CachePaths> paths = console_cache_paths(console);
  if (!paths) {
    output.message(
        "no place for the cache of elements: set XDG_CACHE_HOME or HOME (LOCALAPPDATA on "
        "Windows)");
    return output.finish(1);
  }
  if (console.http_client().empty()) {
    return no_client(output, shown, shown != source);
  }
  // The result is dropped on purpose: a failed clean-up does not stop the update.
  static_cast<void>(console.remove_stale_files(paths->folder, kStaleFileAge_s));
  std::optional<FetchRecord> record;
  // A record that cannot be read leaves `record` empty, and the run goes on without it.
  if (std::string text; console.read_file(paths->record, text) == 0) {
    record = parse_record(text);
  }
  // Two separate facts: `cache_present` only decides whether messages say that the cache is kept,
  // while `cache_usable` decides whether the request may be skipped, a 304 accepted or a mostly
  // bad answer refused.
  bool cache_present = false;
  bool cache_usable = false;
  if (std::string cached; console.read_file(paths->elements, cached) == 0) {
    cache_present = true;
    cache_usable = usable_cache(cached);
  }
  // Read once, before the download, so the ages shown and the times recorded all count from the
  // same moment.
  const double now = console.now();
  // An unusable cache is asked for again even within the interval. The body reads `record`
  // untested, so next_request_at must give a time only when there is a record.
  if (const auto next = next_request_at(record, source, now, update.force); next && cache_usable) {
    output.out("The elements were checked " + ago_text(now - record->checked) +
               "; the service asks for at most one request every two hours: the next at " +
               sky::format_time(sky::Instant{*next}) + " (--force asks now).\n");
    return output.finish(0);
  }

  HttpRequest request =
      update_request(console, update, source, conditional_headers(record, source, cache_usable));
  Progress progress(console);
  if (console.error_is_terminal()) {
    // The callback holds `progress` by reference, so that object must outlive the http_get call
    // below.
    request.progress = [&progress](std::uint64_t received, std::uint64_t total) {
      progress.show(received, total);
    };
  }
  HttpResponse response;
  console.http_get(request, response);
  // The line is cleared before any message, which would otherwise start on top of the progress
  // text.
  progress.clear();
  const std::string kept = cache_present ? "; the cache is kept as it was" : "";
  // Tested before the status, since a failed transfer may have no meaningful one.
  if (response.failure != HttpFailure::none) {
    output.message(failure_text(response, source, kWindows) + kept);
    return output.finish(1);
  }
  // "Not modified" helps only with good elements and their record at hand; otherwise a 304 falls
  // through to refuse_status.
  if (response.status == 304 && cache_usable && record) {
    FetchRecord updated = *record;
    // Only the time of the check moves. The fetch time and validators stay, as they still describe
    // the elements on disk, and the next interval counts from now.
    updated.checked = now;
    if (const int error = console.write_file(paths->record, format_record(updated))) {
      output.message("cannot write " + quoted(paths->record) + ": " + error_text(error));
      return output.finish(1);
    }
    output.out("The cached elements are current (fetched " + ago_text(now - record->fetched) +
               ").\n");
    return output.finish(0);
  }
  if (response.status != 200) {
    return refuse_status(output, response, shown, kept);
  }
  return keep_answer(console, output, *paths, response, shown, now, kept, cache_usable);
}

}  // namespace lookangle::dish
