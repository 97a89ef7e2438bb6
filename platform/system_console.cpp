/*
 * Turns calls on the console interface into calls on the platform layer's free functions. Most
 * methods pass their arguments straight through and hand back the result. Opening a file or a TCP
 * connection does more: the raw handle from the platform layer is wrapped in a heap object that
 * closes it on destruction, and the caller receives that object through a unique_ptr. The int
 * results of these two are 0 or an errno.
 */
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
  // Takes over the connection: from here on the destructor closes it, so whoever passed it in must
  // not close it too.
  explicit SystemLink(platform::Connection connection) : connection_(std::move(connection)) {}
  // Neither copied nor moved, since two objects holding the same connection would both close it.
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

// A file of the platform layer, closed with the object.
class SystemFile final : public InputFile {
 public:
  // Owns the handle from here on; as with SystemLink, the deleted copies and moves keep it to a
  // single close.
  explicit SystemFile(platform::OpenFile file) : file_(file) {}
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  SystemFile(SystemFile&&) = delete;
  SystemFile& operator=(SystemFile&&) = delete;
  ~SystemFile() override { platform::close_file(file_); }

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    return platform::read_file_piece(file_, buffer, capacity);
  }

 private:
  platform::OpenFile file_;
};

}  // namespace

SystemConsole::SystemConsole() noexcept { platform::prepare_standard_streams(); }

TextConventions SystemConsole::conventions() const { return platform::text_conventions(); }

std::ptrdiff_t SystemConsole::read_input(char* buffer, std::size_t capacity) {
  return platform::read_standard_input(buffer, capacity);
}

// The result of the write is dropped, so a caller can't learn that a message was lost;
// write_output returns its own.
void SystemConsole::write_error(std::string_view text) {
  static_cast<void>(platform::write_all(platform::Stream::error, text));
}

int SystemConsole::write_output(std::string_view text) {
  return platform::write_all(platform::Stream::output, text);
}

int SystemConsole::close_output() { return platform::close_standard_output(); }

// The path goes on as a C string, here and in the other methods that take one, so it would end at
// an embedded null character.
int SystemConsole::write_file(const std::string& path, std::string_view text) {
  return platform::replace_file(path.c_str(), text);
}

ZoneOffset SystemConsole::local_zone(double unix_seconds) {
  return platform::local_zone(unix_seconds);
}

int SystemConsole::read_file(const std::string& path, std::string& text) {
  return platform::read_file(path.c_str(), text);
}

int SystemConsole::open_file(const std::string& path, std::unique_ptr<InputFile>& file) {
  platform::OpenFile opened;
  const int error = platform::open_file(path.c_str(), opened);
  if (error != 0) {
    return error;
  }
  // When the allocation fails no SystemFile exists to close the handle, so the handler closes it
  // before returning ENOMEM. `file` is assigned only on success and keeps its old value on each
  // error path.
  try {
    file = std::make_unique<SystemFile>(opened);
  } catch (const std::bad_alloc&) {
    platform::close_file(opened);
    return ENOMEM;
  }
  return 0;
}

bool SystemConsole::same_file(const std::string& a, const std::string& b) {
  return platform::same_file(a.c_str(), b.c_str());
}

double SystemConsole::now() { return platform::now(); }

const char* SystemConsole::environment(const char* name) { return platform::environment(name); }

int SystemConsole::connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                               std::unique_ptr<Link>& link) {
  platform::Connection connection;
  const int error = platform::connect_tcp(host.c_str(), port.c_str(), timeout_ms, connection);
  if (error != 0) {
    return error;
  }
  try {
    // Passed as an lvalue, not moved, so that `connection` still holds the open connection if the
    // allocation throws and the handler has to close it.
    link = std::make_unique<SystemLink>(connection);
  } catch (const std::bad_alloc&) {
    platform::close_connection(connection);
    return ENOMEM;
  }
  return 0;
}

void SystemConsole::watch_interrupts() { platform::watch_interrupts(); }

bool SystemConsole::interrupted() { return platform::interrupted(); }

int SystemConsole::wait_until(double unix_seconds) { return platform::wait_until(unix_seconds); }

int SystemConsole::make_folders(const std::string& path) {
  return platform::make_folders(path.c_str());
}

int SystemConsole::remove_stale_files(const std::string& folder, double age_s) {
  return platform::remove_stale_temporaries(folder.c_str(), age_s);
}

bool SystemConsole::error_is_terminal() { return platform::error_is_terminal(); }

std::string SystemConsole::http_client() { return platform::http_client(); }

// Returns nothing: what became of the request has to be read from `response`.
void SystemConsole::http_get(const HttpRequest& request, HttpResponse& response) {
  platform::http_get(request, response);
}

}  // namespace lookangle
