// The HTTP client of a build that cannot link one (the static and the
// 32-bit x86 builds): none, and every request says so.
#include "platform/platform.h"

namespace lookangle::platform {

std::string http_client() { return {}; }

void http_get(const HttpRequest& /*request*/, HttpResponse& response) noexcept {
  response = {};
  response.failure = HttpFailure::no_client;
}

}  // namespace lookangle::platform
