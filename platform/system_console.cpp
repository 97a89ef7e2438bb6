#include "platform/system_console.h"

#include <cerrno>
#include <new>
#include <utility>

#include "platform/platform.h"

namespace lookangle {

namespace {

// A connection of the platform layer, closed with the link.
class SystemLink final : public Link {
 public:
  explicit SystemLink(platform::Connection connection) : connection_(std::move(connection)) {}
  SystemLink(const SystemLink&) = delete;
  SystemLink& operator=(const SystemLink&) = delete;
  SystemLink(SystemLink&&) = delete;
  SystemLink& operator=(SystemLink&&) = delete;
  ~SystemLink() override { platform::close_connection(connection_); }

  int send(std::string_view text, int timeout_ms) override {
    return platform::send_all(connection_, text, timeout_ms);
  }
  int receive_line(std::string& line, int timeout_ms) override {
    return platform::receive_line(connection_, line, timeout_ms);
  }

 private:
  platform::Connection connection_;
};

}  // namespace

int SystemConsole::connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                               std::unique_ptr<Link>& link) {
  platform::Connection connection;
  const int error = platform::connect_tcp(host.c_str(), port.c_str(), timeout_ms, connection);
  if (error != 0) {
    return error;
  }
  try {
    link = std::make_unique<SystemLink>(connection);
  } catch (const std::bad_alloc&) {
    platform::close_connection(connection);
    return ENOMEM;
  }
  return 0;
}

int SystemConsole::wait_until(double unix_seconds) { return platform::wait_until(unix_seconds); }

std::string SystemConsole::http_client() { return platform::http_client(); }

void SystemConsole::http_get(const HttpRequest& request, HttpResponse& response) {
  platform::http_get(request, response);
}

}  // namespace lookangle
