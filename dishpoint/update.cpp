/*
 * Downloads a file of satellite elements over HTTP and caches it beside a small text record of
 * when and whence it came. run_update drives it: it settles the source, finds the cache folder,
 * reads the record, and asks the server only when next_request_at lets it. The stored validators
 * go out as request headers, so a 304 renews just the record, while a 200 is parsed before it
 * replaces the cached elements. format_record and parse_record must stay in step, since each run
 * reads what an earlier one wrote. The text helpers turn hosts, failures and byte counts into
 * messages for the terminal.
 */
#include "dishpoint/update.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/version.h"
#include "readers/element_files.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

// An empty path is not absolute, so an environment variable set to nothing counts as unset in
// cache_paths. On Windows "C:cache" is refused too: without a separator after the colon it depends
// on the drive's current folder.
bool absolute_path(std::string_view path, bool windows) {
  if (path.starts_with('/')) {
    return true;
  }
  // "C:\..." or "C:/...", and "\\server\share".
  return windows && ((path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                     path.starts_with("\\\\"));
}

std::string_view trimmed(std::string_view text) { return trim(text, " \t\r\n"); }

// Whole Unix seconds, as the record keeps its times.
std::optional<double> read_seconds(std::string_view text) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  // from_chars takes no leading blank or plus sign and reports overflow in ec. Comparing ptr with
  // the end refuses trailing text: "12.5" stops at the point and gives nullopt, as empty text
  // does.
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end || value < 0) {
    return std::nullopt;
  }
  return static_cast<double>(value);
}

// The fraction has to go because read_seconds refuses a decimal point: 1000.9 is written as
// "1000". A time read back can thus be up to a second earlier than the one recorded.
std::string seconds_text(double seconds) {
  return std::to_string(static_cast<long long>(std::floor(seconds)));
}

// "1.2 MB": bytes in decimal units, as a download's progress shows them.
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) {
    return std::to_string(bytes) + " B";
  }
  if (bytes < std::uint64_t{1000} * 1000) {
    return fixed(static_cast<double>(bytes) / 1e3, 1) + " kB";
  }
  return fixed(static_cast<double>(bytes) / 1e6, 1) + " MB";
}

}  // namespace

// An absolute XDG_CACHE_HOME wins on every platform, Windows included; a relative one is passed
// over, not reported. The fallback is LOCALAPPDATA on Windows and HOME elsewhere, and nullopt
// comes back when that is null or relative. HOME=/home/u gives
// /home/u/.cache/dishpoint/elements.json.
std::optional<CachePaths> cache_paths(const char* xdg_cache_home, const char* home,
                                      const char* local_app_data, bool windows) {
  const char separator = windows ? '\\' : '/';
  std::string folder;
  if (xdg_cache_home != nullptr && absolute_path(xdg_cache_home, windows)) {
    folder = std::string(xdg_cache_home) + separator + "dishpoint";
  } else if (windows) {
    if (local_app_data == nullptr || !absolute_path(local_app_data, true)) {
      return std::nullopt;
    }
    folder = std::string(local_app_data) + separator + "dishpoint";
  } else {
    if (home == nullptr || !absolute_path(home, false)) {
      return std::nullopt;
    }
    folder = std::string(home) + separator + ".cache" + separator + "dishpoint";
  }
  return CachePaths{folder, folder + separator + "elements.json",
                    folder + separator + "elements.fetched"};
}

std::string format_record(const FetchRecord& record) {
  // Header values cannot hold a line end; one that came anyway is dropped.
  auto line = [](std::string_view name, std::string_view value) {
    // Written as it is, such a value would split in two, and parse_record would read its second
    // half as a field of its own.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      return std::string();
    }
    return std::string(name) + " " + std::string(value) + "\n";
  };
  // parse_record skips the '#' line. Empty validators are left out altogether, and come back empty
  // because FetchRecord's fields are then never assigned.
  return "# dishpoint --update: the last request for elements.json (times in Unix seconds)\n" +
         line("source", record.source) + line("fetched", seconds_text(record.fetched)) +
         line("checked", seconds_text(record.checked)) +
         (record.last_modified.empty() ? "" : line("last-modified", record.last_modified)) +
         (record.etag.empty() ? "" : line("etag", record.etag));
}

namespace {

// One "NAME VALUE" line of the record into `record`, `fetched` and `checked`
// noting those times; false for a time that is not whole seconds.
bool take_field(FetchRecord& record, std::string_view name, std::string_view value, bool& fetched,
                bool& checked) {
  // An unknown name falls through to true, so a record with extra fields still reads. A name given
  // twice keeps its last value.
  if (name == "source") {
    record.source = value;
  } else if (name == "fetched" || name == "checked") {
    const auto seconds = read_seconds(value);
    if (!seconds) {
      return false;
    }
    (name == "fetched" ? record.fetched : record.checked) = *seconds;
    (name == "fetched" ? fetched : checked) = true;
  } else if (name == "last-modified") {
    record.last_modified = value;
  } else if (name == "etag") {
    record.etag = value;
  }
  return true;
}

}  // namespace

// Gives nullopt for a malformed time or when either time is absent, and callers then act as if no
// request had been made. The other fields are optional; without a source, conditional_headers
// finds no match and sends no validators.
std::optional<FetchRecord> parse_record(std::string_view text) {
  FetchRecord record;
  bool fetched = false;
  bool checked = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // The last line may lack its newline. npos + 1 would wrap to 0, remove nothing and loop
    // forever, so that case takes the whole rest instead.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    // A line without a blank is all name with an empty value. For "fetched" or "checked" that
    // fails as a time and refuses the whole record.
    const auto blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : trimmed(line.substr(blank));
    if (!take_field(record, name, value, fetched, checked)) {
      return std::nullopt;
    }
  }
  if (!fetched || !checked) {
    return std::nullopt;
  }
  return record;
}

std::string url_host(std::string_view url) {
  const auto scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  // An IPv6 address holds colons itself, so it is cut after its bracket and not at a port. With no
  // closing bracket, npos + 1 is 0 and the host comes out empty, which check_source refuses for
  // https.
  if (rest.starts_with('[')) {
    return std::string(rest.substr(0, rest.find(']') + 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

std::string check_source(std::string_view url) {
  if (url.starts_with("https://")) {
    return url_host(url).empty() ? "no host in the URL" : "";
  }
  if (!url.starts_with("http://")) {
    return "not an https:// URL";
  }
  const std::string host = url_host(url);
  // The digits-and-dots test keeps out names that merely begin like a loopback address, such as
  // "127.0.0.1.example.org".
  const bool loopback =
      host == "localhost" || host == "[::1]" ||
      (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
  return loopback ? ""
                  : "a plain http:// URL is taken for a loopback address only (127.0.0.1, "
                    "[::1]): give the https:// one";
}

// Gives the time to wait for, or nullopt when a request may go now. It counts from the last check
// and not the last download, so a 304 starts the interval anew.
std::optional<double> next_request_at(const std::optional<FetchRecord>& record, double now,
                                      bool force) {
  if (force || !record) {
    return std::nullopt;
  }
  const double next = record->checked + kLeastRequestInterval_s;
  // A record from the future (a clock set back) does not hold requests off for long.
  if (next <= now || record->checked > now + 60) {
    return std::nullopt;
  }
  return next;
}

std::vector<std::pair<std::string, std::string>> conditional_headers(
    const std::optional<FetchRecord>& record, std::string_view source, bool cache_present) {
  std::vector<std::pair<std::string, std::string>> headers;
  // A 304 carries no body, so validators go out only when the cached elements are there to be
  // kept. They must also come from the same source, as an ETag means nothing at another URL.
  if (!record || !cache_present || record->source != source) {
    return headers;
  }
  if (!record->etag.empty()) {
    headers.emplace_back("If-None-Match", record->etag);
  }
  if (!record->last_modified.empty()) {
    headers.emplace_back("If-Modified-Since", record->last_modified);
  }
  return headers;
}

std::string progress_text(std::uint64_t received, std::uint64_t total) {
  // A total of 0 stands for an unknown length and would divide by zero below. More bytes than
  // announced would make kBar - done wrap around, so both cases show just the count.
  if (total == 0 || received > total) {
    return size_text(received);
  }
  constexpr std::uint64_t kBar = 30;
  // 1,500,000 of 3,000,000 bytes gives 1,500,000 * 30 / 3,000,000 = 15, so 15 '#' and 15 '.'.
  // Integer division rounds down, and the bar fills only when the last byte is in.
  const std::uint64_t done = received * kBar / total;
  return size_text(received) + " of " + size_text(total) + " [" + std::string(done, '#') +
         std::string(kBar - done, '.') + "]";
}

// Gives the first line that is not blank, trimmed and cut to 200 bytes, or an empty string when
// there is none. It lets refuse_status quote a server's own explanation.
std::string first_line(std::string_view body) {
  // An HTML page's text: its markup left out.
  std::string text;
  if (trimmed(body).starts_with('<')) {
    bool markup = false;
    for (const char c : body) {
      if (c == '<' || c == '>') {
        markup = c == '<';
      } else if (!markup) {
        text += c;
      }
    }
    // From here body views the local text, which must stay unchanged until the loop ends. The text
    // declared inside the loop is a separate string.
    body = text;
  }
  while (!body.empty()) {
    const auto end = body.find('\n');
    const std::string_view line = trimmed(body.substr(0, end));
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (!line.empty()) {
      constexpr std::size_t kMost = 200;
      std::string text = printable(line.substr(0, kMost));
      return line.size() > kMost ? text + "..." : text;
    }
  }
  return {};
}

// Empty for no failure. The sentence has no full stop, because run_update appends the note on the
// kept cache to it.
std::string failure_text(const HttpResponse& response, std::string_view url) {
  const std::string host = url_host(url);
  const std::string detail = response.detail.empty() ? "" : " (" + response.detail + ")";
  switch (response.failure) {
    case HttpFailure::none:
      return {};
    case HttpFailure::no_client:
      return "this build has no HTTP client";
    case HttpFailure::unsupported:
      return "this HTTP client cannot make the request" + detail;
    case HttpFailure::connect:
      return "cannot connect to " + host + detail;
    case HttpFailure::connect_timeout:
      return "no connection to " + host + " within " + std::to_string(kConnectTimeout_s) + " s";
    case HttpFailure::idle_timeout:
      return "no data from " + host + " for the time allowed: the download was abandoned";
    case HttpFailure::too_large:
      return "the answer of " + host + " is larger than 64 MiB: the download was abandoned";
    case HttpFailure::cut_short:
      return "the connection to " + host + " ended before the answer did" + detail;
    case HttpFailure::certificate:
      return "the certificate of " + host + " cannot be verified" + detail +
             " (behind a proxy with its own certificate authority, name the authority's "
             "certificate with --ca-file or DISHPOINT_CA_FILE)";
    case HttpFailure::other:
      return "the download from " + host + " failed" + detail;
  }
  return {};
}

std::optional<CachePaths> console_cache_paths(Console& console) {
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  return cache_paths(console.environment("XDG_CACHE_HOME"), console.environment("HOME"),
                     kWindows ? console.environment("LOCALAPPDATA") : nullptr, kWindows);
}

namespace {

// The value of an option, else of its variable, else empty.
std::string option_or_variable(Console& console, const std::optional<std::string>& option,
                               const char* variable) {
  // An option given with an empty value still wins over the variable. For --source that leads
  // run_update to the default source.
  if (option) {
    return *option;
  }
  const char* value = console.environment(variable);
  return value != nullptr ? value : "";
}

// Test hook: DISHPOINT_IDLE_TIMEOUT, whole seconds from 1 to the usual 60,
// shortens the wait for a server that stalls.
int idle_timeout_s(Console& console) {
  const char* value = console.environment("DISHPOINT_IDLE_TIMEOUT");
  if (value == nullptr) {
    return kIdleTimeout_s;
  }
  const std::string_view text(value);
  int seconds = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), seconds);
  const bool whole = read.ec == std::errc{} && read.ptr == text.data() + text.size();
  // Malformed, zero, negative or larger values are ignored without a message, so the variable can
  // shorten the wait but not lengthen it.
  return whole && seconds >= 1 && seconds <= kIdleTimeout_s ? seconds : kIdleTimeout_s;
}

// Shows the download's bytes on a terminal's line, redrawn as they come.
class Progress {
 public:
  explicit Progress(Console& console) : console_(console) {}

  void show(std::uint64_t received, std::uint64_t total) {
    std::string text = "dishpoint: " + progress_text(received, total);
    if (text != shown_) {
      // The carriage return only moves the cursor, so a shorter text would leave the old tail
      // standing. Going from "999.9 kB" to "1.0 MB" needs two blanks.
      const std::size_t pad = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
      console_.write_error("\r" + text + std::string(pad, ' '));
      shown_ = std::move(text);
    }
  }

  // Clears the line, for what is said next.
  void clear() {
    // Writes nothing when no progress was drawn, so run_update can call it whether or not standard
    // error is a terminal.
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
int no_client(ProgramOutput& output, const std::string& source) {
  output.message(
      "this build of dishpoint has no HTTP client (or the system lacks the "
      "libcurl it loads: Debian's libcurl4) and cannot download elements: fetch "
      "them with another tool, such as");
  output.raw_message("  curl -o geo.json '" + source + "'");
  output.raw_message("and give the file with --elements=geo.json or DISHPOINT_ELEMENTS.");
  return output.finish(1);
}

// The request of --update, within the limits.
HttpRequest update_request(Console& console, const Options& options, const std::string& source,
                           std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.url = source;
  request.headers = std::move(headers);
  request.user_agent = "dishpoint/" + std::string(kVersion);
  request.ca_file = option_or_variable(console, options.ca_file, "DISHPOINT_CA_FILE");
  request.connect_timeout_s = kConnectTimeout_s;
  request.idle_timeout_s = idle_timeout_s(console);
  request.max_bytes = kMostDownloadBytes;
  return request;
}

// An answer of another status than 200 and 304: said, and not retried.
int refuse_status(ProgramOutput& output, const HttpResponse& response, const std::string& source,
                  const std::string& kept) {
  std::string what = source + " answered " + std::to_string(response.status);
  if (!response.reason.empty()) {
    what += " " + printable(response.reason);
  }
  const bool moved = response.status / 100 == 3;
  // The new address is only reported; the user has to pass it with --source.
  if (!response.location.empty() && moved) {
    what += ", to " + quoted(response.location);
  }
  if (const std::string line = first_line(response.body); !line.empty()) {
    what += ": " + line;
  }
  output.message(what);
  output.message("no retry" + kept +
                 (moved ? " (check the new address and give it with --source)" : ""));
  return output.finish(1);
}

// A 200: checked, then the cache replaced by it, the elements first.
int keep_answer(Console& console, ProgramOutput& output, const CachePaths& paths,
                const HttpResponse& response, const std::string& source, double now,
                const std::string& kept) {
  // The answer is parsed before anything is written, so an error page sent with status 200 cannot
  // replace good elements.
  const sky::ElementFile read = sky::read_elements(response.body, paths.elements);
  std::string refused = read.refused;
  if (refused.empty() && read.format != sky::ElementFormat::omm_json) {
    refused = "not OMM JSON";
  } else if (refused.empty() && read.sets.empty()) {
    refused = "no element set in it";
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
  // If the record's write then fails, new elements stand beside an old record, and the next run at
  // worst downloads again. The other order could pair new validators with old elements, and each
  // 304 would then keep the old ones in place.
  if (const int error = console.write_file(paths.elements, response.body)) {
    output.message("cannot write " + quoted(paths.elements) + ": " + error_text(error) + kept);
    return output.finish(1);
  }
  const FetchRecord fetched{source, now, now, response.last_modified, response.etag};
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

// Returns 2 for a source that cannot be used, 1 for a failure, and 0 when the cache was renewed,
// confirmed or checked too recently to ask again. A failed request writes no record, so it does
// not start a new waiting interval.
int run_update(Console& console, ProgramOutput& output, const Options& options) {
  std::string source = option_or_variable(console, options.source, "DISHPOINT_SOURCE");
  if (source.empty()) {
    source = kDefaultSource;
  }
  if (const std::string error = check_source(source); !error.empty()) {
    output.message("--source " + quoted(source) + ": " + error);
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
    return no_client(output, source);
  }
  std::optional<FetchRecord> record;
  // A record that cannot be read or parsed counts as none: the request goes out at once and
  // without validators.
  if (std::string text; console.read_file(paths->record, text) == 0) {
    record = parse_record(text);
  }
  std::string cached;
  const bool cache_present = console.read_file(paths->elements, cached) == 0;
  const double now = console.now();
  // Without cached elements the interval is not applied, since there would be nothing to use
  // meanwhile. A value in next implies that record holds one, which the message relies on.
  if (const auto next = next_request_at(record, now, options.force); next && cache_present) {
    output.out("The elements were checked " + ago_text(now - record->checked) +
               "; the service asks for at most one request every two hours: the next at " +
               sky::format_time(sky::Instant{*next}) + " (--force asks now).\n");
    return output.finish(0);
  }

  HttpRequest request =
      update_request(console, options, source, conditional_headers(record, source, cache_present));
  Progress progress(console);
  // Redirected standard error gets no callback, and so no carriage returns. The lambda holds a
  // reference to progress, which outlives the http_get call.
  if (console.error_is_terminal()) {
    request.progress = [&progress](std::uint64_t received, std::uint64_t total) {
      progress.show(received, total);
    };
  }
  HttpResponse response;
  console.http_get(request, response);
  // Has to come before any message, or the message would start on the progress line.
  progress.clear();
  const std::string kept = cache_present ? "; the cache is kept as it was" : "";
  if (response.failure != HttpFailure::none) {
    output.message(failure_text(response, source) + kept);
    return output.finish(1);
  }
  // Only the check time moves; the fetch time and validators still describe the cached bytes. A
  // 304 with no cache or record to confirm goes on to refuse_status.
  if (response.status == 304 && cache_present && record) {
    FetchRecord updated = *record;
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
    return refuse_status(output, response, source, kept);
  }
  return keep_answer(console, output, *paths, response, source, now, kept);
}

}  // namespace lookangle::dish
