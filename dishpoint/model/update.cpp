#include "dishpoint/model/update.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/fixed.h"
#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/version.h"
#include "readers/element_files.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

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
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end || value < 0) {
    return std::nullopt;
  }
  return static_cast<double>(value);
}

std::string seconds_text(double seconds) {
  return std::to_string(static_cast<long long>(std::floor(seconds)));
}

}  // namespace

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
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      return std::string();
    }
    return std::string(name) + " " + std::string(value) + "\n";
  };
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

std::optional<FetchRecord> parse_record(std::string_view text) {
  FetchRecord record;
  bool fetched = false;
  bool checked = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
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
  if (rest.starts_with('[')) {
    return std::string(rest.substr(0, rest.find(']') + 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) {
    return std::to_string(bytes) + " B";
  }
  if (bytes < std::uint64_t{1000} * 1000) {
    return format_fixed(static_cast<double>(bytes) / 1e3, 0, 1) + " kB";
  }
  return format_fixed(static_cast<double>(bytes) / 1e6, 0, 1) + " MB";
}

std::string shown_url(std::string_view url) {
  const auto scheme = url.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const auto at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) {
    return std::string(url);
  }
  return std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
}

bool usable_cache(std::string_view text) {
  const sky::ElementFile read = sky::read_elements(text, "cache");
  return read.refused.empty() && read.format == sky::ElementFormat::omm_json && !read.sets.empty();
}

std::string check_source(std::string_view url) {
  if (url.starts_with("https://")) {
    return url_host(url).empty() ? "no host in the URL" : "";
  }
  if (!url.starts_with("http://")) {
    return "not an https:// URL";
  }
  const std::string host = url_host(url);
  const bool loopback =
      host == "localhost" || host == "[::1]" ||
      (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
  return loopback ? ""
                  : "a plain http:// URL is taken for a loopback address only (127.0.0.1, "
                    "[::1]): give the https:// one";
}

std::optional<double> next_request_at(const std::optional<FetchRecord>& record,
                                      std::string_view source, double now, bool force) {
  if (force || !record || record->source != shown_url(source)) {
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
    const std::optional<FetchRecord>& record, std::string_view source, bool cache_usable) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (!record || !cache_usable || record->source != shown_url(source)) {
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

std::string failure_text(const HttpResponse& response, std::string_view url, bool windows) {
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
    case HttpFailure::too_slow:
      return host + " sent less than " + size_text(kLeastBytesPerSecond) +
             "/s for the time allowed: the download was abandoned";
    case HttpFailure::deadline:
      return "the download from " + host + " took longer than " +
             std::to_string(kTotalTimeout_s / 60) + " min in all: it was abandoned";
    case HttpFailure::too_large:
      return "the answer of " + host + " is larger than 64 MiB: the download was abandoned";
    case HttpFailure::cut_short:
      return "the connection to " + host + " ended before the answer did" + detail;
    case HttpFailure::certificate:
      return "the certificate of " + host + " cannot be verified" + detail +
             (windows ? " (behind a proxy with its own certificate authority, add the "
                        "authority's certificate to the Windows certificate store)"
                      : " (behind a proxy with its own certificate authority, name the "
                        "authority's certificate with --ca-file or DISHPOINT_CA_FILE)");
    case HttpFailure::other:
      return "the download from " + host + " failed" + detail;
  }
  return {};
}

}  // namespace lookangle::dish
