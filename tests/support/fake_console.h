#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

// A stand-in for the system: standard input from a string, handed over in
// chunks of at most `chunk` bytes per read; standard error and standard output
// collected; the environment from a map; the text conventions as chosen.
class FakeConsole final : public geosync::Console {
 public:
  std::string input;
  std::size_t chunk = static_cast<std::size_t>(-1);
  int read_failure = 0;  // errno reported by the read after the input runs out; 0: plain end
  std::map<std::string, std::string, std::less<>> variables;
  int output_failure = 0;  // errno that write_output reports
  int close_failure = 0;   // errno that close_output reports
  int file_failure = 0;    // errno that write_file reports
  geosync::TextConventions text = geosync::kUnixText;
  bool record_reads = false;  // keep a copy of standard error at every read
  double clock = 1798113600;  // the system clock: 2026-12-24T12:00:00Z

  std::string errors;
  std::string output;
  int output_writes = 0;
  int output_closes = 0;
  std::map<std::string, std::string, std::less<>> files;
  int error_writes = 0;
  int reads = 0;
  std::vector<std::string> errors_at_read;  // with record_reads: standard error at each read
  std::string errors_at_output;             // standard error when the report was written

  [[nodiscard]] geosync::TextConventions conventions() const override { return text; }

  std::ptrdiff_t read_input(char* buffer, std::size_t capacity) override {
    ++reads;
    if (record_reads) {
      errors_at_read.push_back(errors);
    }
    const std::size_t n = std::min({capacity, chunk, input.size() - consumed_});
    if (n == 0 && read_failure != 0) {
      return -read_failure;
    }
    std::memcpy(buffer, input.data() + consumed_, n);
    consumed_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

  void write_error(std::string_view text) override {
    ++error_writes;
    errors += text;
  }

  int write_output(std::string_view text) override {
    ++output_writes;
    errors_at_output = errors;
    if (output_failure == 0) {
      output += text;
    }
    return output_failure;
  }

  int close_output() override {
    ++output_closes;
    return close_failure;
  }

  int write_file(const std::string& path, std::string_view text) override {
    if (file_failure != 0) {
      return file_failure;
    }
    files[path] = std::string(text);
    return 0;
  }

  int read_file(const std::string& path, std::string& text) override {
    const auto found = files.find(path);
    if (found == files.end()) {
      return 2;  // ENOENT
    }
    text = found->second;
    return 0;
  }

  double now() override { return clock; }

  const char* environment(const char* name) override {
    const auto found = variables.find(std::string_view(name));
    return found == variables.end() ? nullptr : found->second.c_str();
  }

 private:
  std::size_t consumed_ = 0;
};
