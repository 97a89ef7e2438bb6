#pragma once

#include <cstddef>
#include <string_view>

namespace geosync {

// The outside world of one lookangle run: standard input, standard output,
// standard error and the environment. The program reaches the system only
// through this, so that tests and fuzzers can stand in for it.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;
  virtual ~Console() = default;

  // Waits for standard input and stores up to `capacity` bytes at `buffer`.
  // Returns their count, 0 at end of input, or minus the errno of a failure.
  virtual std::ptrdiff_t read_input(char* buffer, std::size_t capacity) = 0;

  // Writes to standard error. Failures there cannot be reported and are ignored.
  virtual void write_error(std::string_view text) = 0;

  // Writes the whole of standard output, once, at the end of a run.
  // Returns 0, or the errno of the failure.
  virtual int write_output(std::string_view text) = 0;

  // The value of the environment variable of exactly this name, or nullptr.
  virtual const char* environment(const char* name) = 0;
};

}  // namespace geosync
