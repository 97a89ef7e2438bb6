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

// The transfer's limits: a connection within 30 s; then at least 1 kB/s
// on average over each minute (a server that stalls or drips two bytes a
// second is given up), and half an hour in all, which 64 MiB at the
// slowest speed allowed would not get near.
inline constexpr int kConnectTimeout_s = 30;
inline constexpr int kIdleTimeout_s = 60;
inline constexpr std::uint64_t kLeastBytesPerSecond = 1000;
inline constexpr int kTotalTimeout_s = 30 * 60;
inline constexpr std::uint64_t kMostDownloadBytes = std::uint64_t{64} << 20;  // 64 MiB

// The new files of a cache's replacement that a killed --update left are
// removed by the next one once they are this old (a run under way writes
// its own in well under a minute).
inline constexpr double kStaleFileAge_s = 3600;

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
  std::string source;         // the URL asked, as shown_url gives it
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

// "1.2 MB": bytes in decimal units, as a download's progress and its
// messages show them.
std::string size_text(std::uint64_t bytes);

// A URL as messages and the record show it: a user name and password in it
// ("https://ann:secret@mirror.example/geo.json") as "***"
// ("https://***@mirror.example/geo.json"); any other URL as it is.
std::string shown_url(std::string_view url);

// Whether the cache's text is one that --update keeps: OMM JSON with at
// least one good set. The wait and the conditional request hold only for
// such a cache.
bool usable_cache(std::string_view text);

// When the next request to `source` is allowed after `record` (Unix
// seconds), or none when it is now: two hours after the last request to the
// same source, unless forced; another source is asked at once.
std::optional<double> next_request_at(const std::optional<FetchRecord>& record,
                                      std::string_view source, double now, bool force);

// The conditional headers for a cache that holds `record`'s download of
// `source` (and reads as usable_cache says): If-None-Match and
// If-Modified-Since, as the service sent them.
std::vector<std::pair<std::string, std::string>> conditional_headers(
    const std::optional<FetchRecord>& record, std::string_view source, bool cache_usable);

// The first non-blank line of a service's message, printable and at most
// 200 characters.
std::string first_line(std::string_view body);

// Why a transfer failed, as the message says it (`response.failure` is not
// none). `windows`: the client is WinHTTP, which trusts the system's store
// of certificate authorities and takes no --ca-file.
std::string failure_text(const HttpResponse& response, std::string_view url, bool windows);

}  // namespace lookangle::dish
