#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/http.h"
#include "common/text.h"
#include "common/zone.h"

namespace lookangle {

// A TCP connection that carries lines of text, as Hamlib's rotctld speaks
// them. Closed when destroyed.
class Link {
 public:
  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  Link(Link&&) = delete;
  Link& operator=(Link&&) = delete;
  virtual ~Link() = default;

  // Sends all of `text` within `timeout_ms`. Returns 0, or the errno:
  // ETIMEDOUT, EINTR when interrupted, EPIPE or ECONNRESET when the peer has gone.
  virtual int send(std::string_view text, int timeout_ms) = 0;

  // Receives the next line into `line`, without its "\n", within
  // `timeout_ms`. Returns 0, or the errno: ETIMEDOUT, EINTR when interrupted,
  // ECONNRESET when the peer closed the connection.
  virtual int receive_line(std::string& line, int timeout_ms) = 0;
};

// A file open for reading, a piece at a time. Closed when destroyed.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&&) = delete;
  InputFile& operator=(InputFile&&) = delete;
  virtual ~InputFile() = default;

  // Stores up to `capacity` bytes at `buffer`. Returns their count, 0 at the
  // end of the file (under the DOS conventions at a Ctrl-Z byte too, as for
  // standard input), or minus the errno of a failure.
  virtual std::ptrdiff_t read(char* buffer, std::size_t capacity) = 0;
};

// The outside world of one run: standard input, standard output, standard
// error and the environment. The programs reach the system only through
// this, so that tests and fuzzers can stand in for it. Text crosses it as
// raw bytes, already in the console's conventions.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;
  virtual ~Console() = default;

  // The line ends and end-of-input byte of this console's text streams.
  [[nodiscard]] virtual TextConventions conventions() const = 0;

  // Waits for standard input and stores up to `capacity` bytes at `buffer`.
  // Returns their count, 0 at end of input, or minus the errno of a failure.
  virtual std::ptrdiff_t read_input(char* buffer, std::size_t capacity) = 0;

  // Writes to standard error. A failure there cannot be reported and is not
  // looked at; a reader that has gone away ends the process by SIGPIPE, as
  // with any Unix tool.
  virtual void write_error(std::string_view text) = 0;

  // Writes to standard output. Returns 0, or the errno of the failure.
  virtual int write_output(std::string_view text) = 0;

  // Closes standard output once everything is written, so that an error that
  // shows only when the data leaves the process is still seen. Returns 0, or
  // the errno of the failure.
  virtual int close_output() = 0;

  // Writes `text` to the file at `path`, replacing it whole or not at all
  // (the old file stays as it was on any failure). Returns 0, or the errno of
  // the failure.
  virtual int write_file(const std::string& path, std::string_view text) = 0;

  // Reads the whole file at `path` into `text`. Returns 0, or the errno of the failure.
  virtual int read_file(const std::string& path, std::string& text) = 0;

  // Opens the file at `path` for reading. Returns 0 with `file` set, or the
  // errno of the failure (EISDIR for a folder).
  virtual int open_file(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
  // Whether the paths `a` and `b` name one existing file, whatever the names
  // (links, other spellings): false when either is not there.
  virtual bool same_file(const std::string& a, const std::string& b) = 0;

  // The value of the environment variable of exactly this name, or nullptr.
  virtual const char* environment(const char* name) = 0;

  // The system clock: seconds since 1970-01-01T00:00:00Z, leap seconds not counted.
  virtual double now() = 0;

  // The system's local time zone at `unix_seconds` (POSIX time); UTC for a
  // console that has no zone.
  virtual ZoneOffset local_zone(double /*unix_seconds*/) { return {0, "UTC"}; }

  // Opens a TCP connection to `host` (a name or an address) at `port` (a
  // number or a service name) within `timeout_ms`. Returns 0 with `link` set,
  // or the errno: ETIMEDOUT, ECONNREFUSED, EHOSTUNREACH for a name without an
  // address, EINTR when interrupted, ...
  virtual int connect_tcp(const std::string& host, const std::string& port, int timeout_ms,
                          std::unique_ptr<Link>& link) = 0;

  // From now on SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on Windows) no
  // longer end the process: they make interrupted() true and cut short the
  // waits of wait_until, connect_tcp and the links.
  virtual void watch_interrupts() = 0;

  // Whether an interrupt came since watch_interrupts().
  virtual bool interrupted() = 0;

  // Sleeps until now() reaches `unix_seconds` (at once when it has). Returns
  // 0, or EINTR when interrupted first.
  virtual int wait_until(double unix_seconds) = 0;

  // Makes the folder at `path` and any of its parents that are missing.
  // Returns 0 (also when it exists), or the errno of the failure.
  virtual int make_folders(const std::string& /*path*/) { return ENOSYS; }

  // Removes from `folder` the new files of write_file that a run killed
  // midway left there, those last written more than `age_s` seconds ago.
  // Returns how many were removed.
  virtual int remove_stale_files(const std::string& /*folder*/, double /*age_s*/) { return 0; }

  // How many threads the program may compute in at once: the processors
  // (at least 1), or 0 where it can start none (a page, a build without
  // threads), and does all its work in its own.
  [[nodiscard]] virtual unsigned cores() { return 0; }
  // The folder of the running program's file (UTF-8, no trailing
  // separator), where the data installed with it is found; empty when the
  // system cannot say, as a console of its own has none.
  virtual std::string program_folder() { return {}; }

  // Whether standard error is a terminal, where progress may be shown.
  virtual bool error_is_terminal() { return false; }

  // The HTTP client's name and version ("libcurl/7.88.1", "WinHTTP"), or
  // empty when this build has none.
  virtual std::string http_client() { return {}; }

  // Makes one HTTP GET; `response` says how it ended.
  virtual void http_get(const HttpRequest& /*request*/, HttpResponse& response) {
    response.failure = HttpFailure::no_client;
  }
};

// Writes `text` as the whole of standard output and closes it. Returns 0, or
// the errno of the first failure.
inline int write_whole_output(Console& console, std::string_view text) {
  const int error = console.write_output(text);
  return error != 0 ? error : console.close_output();
}

}  // namespace lookangle
