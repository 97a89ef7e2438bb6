#include "web/page_console.h"

#include <algorithm>
#include <cerrno>

namespace lookangle::web {

std::ptrdiff_t PageConsole::read_input(char* buffer, std::size_t capacity) {
  const std::size_t count = std::min(capacity, input_.size());
  std::copy_n(input_.data(), count, buffer);
  input_.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

int PageConsole::write_output(std::string_view text) {
  output_ += text;
  return 0;
}

// The page has no environment: every setting is on its command line.
const char* PageConsole::environment(const char* /*name*/) { return nullptr; }

// A page makes no connection of any kind.
int PageConsole::connect_tcp(const std::string& /*host*/, const std::string& /*port*/,
                             int /*timeout_ms*/, std::unique_ptr<Link>& /*link*/) {
  return ENOSYS;
}

}  // namespace lookangle::web
