#pragma once

#include "common/console.h"

namespace lookangle {

// The process's own standard streams, files, environment, clock and
// interrupts, through the platform layer, and no network: the console of
// lookangle and orbitradius, which never connect nor wait, so that they link
// neither the socket code nor the HTTP client. connect_tcp and wait_until
// answer ENOSYS. SystemConsole (system_console.h) adds the network.
class LocalConsole : public Console {
 public:
  LocalConsole() noexcept;

  [[nodiscard]] TextConventions conventions() const override;
  std::ptrdiff_t read_input(char* buffer, std::size_t capacity) override;
  void write_error(std::string_view text) override;
  int write_output(std::string_view text) override;
  int close_output() override;
  int write_file(const std::string& path, std::string_view text) override;
  int read_file(const std::string& path, std::string& text) override;
  int open_file(const std::string& path, std::unique_ptr<InputFile>& file) override;
  bool same_file(const std::string& a, const std::string& b) override;
  const char* environment(const char* name) override;
  double now() override;
  ZoneOffset local_zone(double unix_seconds) override;
  int connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                  std::unique_ptr<Link>& link) override;
  void watch_interrupts() override;
  bool interrupted() override;
  int wait_until(double unix_seconds) override;
  int make_folders(const std::string& path) override;
  int remove_stale_files(const std::string& folder, double age_s) override;
  bool error_is_terminal() override;
  unsigned cores() override;
  std::string program_folder() override;
};

}  // namespace lookangle
