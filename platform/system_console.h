#pragma once

#include "platform/local_console.h"

namespace lookangle {

// The process's own standard streams and environment, through the platform
// layer, with its network: TCP connections, waits and the HTTP client
// (lookangle_network). dishpoint's console; the page for a phone builds its
// console on it (web/page_console.h).
class SystemConsole : public LocalConsole {
 public:
  int connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                  std::unique_ptr<Link>& link) override;
  int wait_until(double unix_seconds) override;
  std::string http_client() override;
  void http_get(const HttpRequest& request, HttpResponse& response) override;
};

}  // namespace lookangle
