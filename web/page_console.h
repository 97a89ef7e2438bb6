#pragma once

#include <string>
#include <string_view>

#include "platform/system_console.h"

namespace lookangle::web {

// The console of one run on the page: standard input from the page, standard
// output and standard error kept for it, no environment and no network. Files
// are those of the page's in-memory file system, where the page puts the
// element and horizon files the user picked.
class PageConsole final : public SystemConsole {
 public:
  explicit PageConsole(std::string_view input) : input_(input) {}

  [[nodiscard]] TextConventions conventions() const override { return kUnixText; }
  std::ptrdiff_t read_input(char* buffer, std::size_t capacity) override;
  void write_error(std::string_view text) override { error_ += text; }
  int write_output(std::string_view text) override;
  int close_output() override { return 0; }
  const char* environment(const char* name) override;
  int connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                  std::unique_ptr<Link>& link) override;

  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::string_view input_;
  std::string output_;
  std::string error_;
};

}  // namespace lookangle::web
