#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lookangle {

// One HTTP GET, as the platform's client makes it: no redirect followed, no
// retry, the certificate of an https:// server always verified.
struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides the client's own
  std::string user_agent;
  // A PEM file of certificate authorities trusted instead of the system's
  // (a proxy's own authority); empty: the system's.
  std::string ca_file;
  int connect_timeout_s = 30;  // to have the connection, TLS included
  // Once connected: the transfer ends when, over idle_timeout_s, fewer than
  // least_bytes_per_s came on average (a server that stalls, or drips).
  int idle_timeout_s = 60;
  std::uint64_t least_bytes_per_s = 1;
  int total_timeout_s = 1800;   // the whole transfer, connection included
  std::uint64_t max_bytes = 0;  // the body's most, decoded; past it the transfer ends
  // Called as the body comes: the bytes so far and the whole length, 0 when
  // the server did not say.
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

// Why a transfer ended without a whole answer.
enum class HttpFailure {
  none,             // an answer came whole (of any status)
  no_client,        // this build has no HTTP client
  unsupported,      // the request asks what this client cannot do (`detail` says what)
  connect,          // no connection (name, refused, unreachable)
  connect_timeout,  // no connection within connect_timeout_s
  idle_timeout,     // no data for idle_timeout_s
  too_slow,         // data, but under least_bytes_per_s over idle_timeout_s
  deadline,         // the transfer took longer than total_timeout_s
  too_large,        // the body passed max_bytes
  cut_short,        // the connection ended before the body did
  certificate,      // the server's certificate could not be verified
  other,
};

struct HttpResponse {
  HttpFailure failure = HttpFailure::none;
  std::string detail;  // the client's own words about a failure
  int status = 0;      // the status code, when a status line came
  std::string reason;  // the status line's reason phrase (HTTP/1), or empty
  std::string body;
  std::string last_modified;  // the headers, as sent; empty when absent
  std::string etag;
  std::string location;
};

}  // namespace lookangle
