#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/http.h"
#include "common/io.h"

// The cache of elements that `dishpoint --update` keeps fresh from an
// element service, and the rules of a good client of that service.
namespace lookangle::dish {

// The geosynchronous group as OMM JSON, from CelesTrak's GP query.
inline constexpr std::string_view kDefaultSource =
    "https://celestrak.org/NORAD/elements/gp.php?GROUP=geo&FORMAT=json";

// The service's published policy: no more often than the data change.
inline constexpr double kLeastRequestInterval_s = 2 * 3600.0;

// The transfer's limits.
inline constexpr int kConnectTimeout_s = 30;
inline constexpr int kIdleTimeout_s = 60;
inline constexpr std::uint64_t kMostDownloadBytes = std::uint64_t{64} << 20;  // 64 MiB

// The cache's folder and files.
struct CachePaths {
  std::string folder;
  std::string elements;  // the elements as last downloaded, OMM JSON
  std::string record;    // the fetch record
};

// Where the cache lives: $XDG_CACHE_HOME/dishpoint when that is an absolute
// path (on every platform), else %LOCALAPPDATA%\dishpoint on Windows and
// $HOME/.cache/dishpoint elsewhere. Null pointers are unset variables. None
// when no variable gives a place.
std::optional<CachePaths> cache_paths(const char* xdg_cache_home, const char* home,
                                      const char* local_app_data, bool windows);

// What the cache remembers of the last request.
struct FetchRecord {
  std::string source;         // the URL asked
  double fetched = 0;         // when the elements were downloaded, Unix seconds
  double checked = 0;         // when the service was last asked (a 304 too), Unix seconds
  std::string last_modified;  // the answer's headers, for the next conditional request
  std::string etag;
};

// The record as its file holds it: "NAME VALUE" lines after a comment.
std::string format_record(const FetchRecord& record);

// A record's file read back; none when it is not one (no times in it).
std::optional<FetchRecord> parse_record(std::string_view text);

// Empty when `url` may be asked: https://, or http:// for a loopback host
// (127.0.0.0/8, [::1], localhost) only; else why not.
std::string check_source(std::string_view url);

// The host of a URL, for messages: "celestrak.org".
std::string url_host(std::string_view url);

// When the next request is allowed after `record` (Unix seconds), or none
// when it is now: two hours after the last, unless forced.
std::optional<double> next_request_at(const std::optional<FetchRecord>& record, double now,
                                      bool force);

// The conditional headers for a cache that holds `record`'s download of
// `source`: If-None-Match and If-Modified-Since, as the service sent them.
std::vector<std::pair<std::string, std::string>> conditional_headers(
    const std::optional<FetchRecord>& record, std::string_view source, bool cache_present);

// The first non-blank line of a service's message, printable and at most
// 200 characters.
std::string first_line(std::string_view body);

// Why a transfer failed, as the message says it (`response.failure` is not none).
std::string failure_text(const HttpResponse& response, std::string_view url);

}  // namespace lookangle::dish
