/*
 * Declares the console that acts on the real process. It adds no fields, so its objects keep no
 * state apart from each other: two of them work on the same streams, environment and interrupt
 * state.
 */
#pragma once

#include "common/console.h"

namespace lookangle {

// The process's own standard streams and environment, through the platform
// layer. The page for a phone builds its console on it (web/page_console.h).
class SystemConsole : public Console {
 public:
  // Prepares the process's standard streams, so construct the console before reading or writing
  // through it; each further object runs that preparation again.
  SystemConsole() noexcept;

  [[nodiscard]] TextConventions conventions() const override;
  std::ptrdiff_t read_input(char* buffer, std::size_t capacity) override;
  void write_error(std::string_view text) override;
  int write_output(std::string_view text) override;
  int close_output() override;
  int write_file(const std::string& path, std::string_view text) override;
  int read_file(const std::string& path, std::string& text) override;
  // On 0 the caller owns `file`, and destroying it closes the handle; it may outlive the console,
  // to which it holds no reference.
  int open_file(const std::string& path, std::unique_ptr<InputFile>& file) override;
  bool same_file(const std::string& a, const std::string& b) override;
  const char* environment(const char* name) override;
  double now() override;
  ZoneOffset local_zone(double unix_seconds) override;
  // `link` is owned in the same way as open_file's `file`.
  int connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                  std::unique_ptr<Link>& link) override;
  void watch_interrupts() override;
  bool interrupted() override;
  int wait_until(double unix_seconds) override;
  int make_folders(const std::string& path) override;
  int remove_stale_files(const std::string& folder, double age_s) override;
  bool error_is_terminal() override;
  std::string http_client() override;
  void http_get(const HttpRequest& request, HttpResponse& response) override;
};

}  // namespace lookangle
