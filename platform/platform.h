#pragma once

// The one place that knows the operating system: the standard streams as
// byte streams, the platform's text conventions, TCP connections and
// interrupts. platform_unix.cpp and platform_win.cpp implement it; CMake
// builds the one that fits the target. The connections and the HTTP client
// are a library of their own (lookangle_network), which only dishpoint
// links: the part of the connections that is the same everywhere is
// connection.cpp, over the primitives of sockets.h (sockets_unix.cpp,
// sockets_win.cpp); the client is http_curl.cpp, http_win.cpp or
// http_none.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/http.h"
#include "common/text.h"
#include "common/zone.h"

namespace lookangle::platform {

// Line ends and end-of-input byte of this platform's text streams: LF on
// Unix; CR LF and Ctrl-Z on Windows.
TextConventions text_conventions() noexcept;

// Puts the standard streams into byte mode, so that the programs and not the
// C runtime decide every byte that crosses them. Call once, first thing.
void prepare_standard_streams() noexcept;

// Makes a console on standard output show UTF-8 text (Windows switches the
// console's output code page until the program ends; elsewhere terminals
// take the bytes as they come).
void use_utf8_console_output() noexcept;

// Waits for standard input and reads up to `capacity` bytes into `buffer`,
// resuming after interruptions and waiting on a non-blocking descriptor.
// Returns the count, 0 at the end of input, or minus the errno of a failure.
std::ptrdiff_t read_standard_input(char* buffer, std::size_t capacity) noexcept;

// The program's arguments after its name, in UTF-8. On Unix they are argv's
// bytes as given. On Windows argv holds them in the ANSI code page, which
// loses or mangles what it cannot write (19.2°E, TÜRKSAT, a folder Zürich):
// they come instead from the command line as the system keeps it, in UTF-16
// (CommandLineToArgvW's rules), and argv is not looked at.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// From now on environment() gives each value in UTF-8: on Windows, from the
// system's UTF-16 environment as it is at the first look, not the ANSI copy;
// elsewhere it changes nothing. dishpoint calls it first thing; lookangle,
// which keeps the bytes of its environment as they come, does not.
void use_utf8_environment() noexcept;

// The value of the environment variable of exactly this name, case included
// (Windows itself matches names without regard to case), or nullptr.
const char* environment(const char* name) noexcept;

enum class Stream { output, error };

// Writes all of `text` to standard output or standard error, resuming after
// short and interrupted writes. Returns 0, or the errno of the write that
// failed (EIO when the system accepts nothing and reports no error).
int write_all(Stream stream, std::string_view text) noexcept;

// The names of replace_file's new files begin with this.
inline constexpr std::string_view kTemporaryPrefix = ".dishpoint-";

// Replaces the file at `path` (UTF-8) with `text`, or creates it, so that
// the old file stays whole until the new one is: the text goes to a new file
// (kTemporaryPrefix and a few characters) in the same folder, which is
// flushed, closed and then renamed over the target. On any failure the new
// file is removed and the target is as it was. An existing file keeps its
// permissions; a new one gets the usual ones (0666 less the umask).
// Through a symbolic link the file it leads to is replaced, in that file's
// own folder, and the link stays. What is not a regular file (a device such
// as /dev/null, a FIFO, a console, /dev/stdout) is written as a shell's
// redirection writes it: opened, cut to nothing, written, never replaced.
// Returns 0, or the errno of the failure (EISDIR for a folder).
int replace_file(const char* path, std::string_view text) noexcept;

// Removes from `folder` the new files of replace_file that a run killed
// midway left (their names begin with kTemporaryPrefix), those last written
// more than `age_s` seconds ago, so that a run under way keeps its own.
// Returns how many were removed; what cannot be looked at is left.
int remove_stale_temporaries(const char* folder, double age_s) noexcept;

// Whether `a` and `b` (UTF-8) name one existing file, whatever the names:
// through symbolic and hard links, other spellings of a path and, on
// Windows, of its case. Compares the file's identity (the device and inode on
// Unix, the volume serial number and file index on Windows); false when
// either cannot be looked at, as a file not made yet cannot.
bool same_file(const char* a, const char* b) noexcept;

// Reads the whole file at `path` (UTF-8) into `text`. Returns 0, or the
// errno of the failure (EISDIR for a folder).
int read_file(const char* path, std::string& text) noexcept;

// A file of open_file, open for reading. Opaque outside the platform layer.
struct OpenFile {
  std::intptr_t handle = -1;  // the descriptor (a HANDLE on Windows); -1 when closed
  bool ended = false;         // a Ctrl-Z ended the data (Windows)
};

// Opens the file at `path` (UTF-8; on Windows by its UTF-16 name) for
// reading. Returns 0 with `file` open, or the errno of the failure (EISDIR
// for a folder). `file` must not be open already.
int open_file(const char* path, OpenFile& file) noexcept;

// Reads up to `capacity` bytes of `file` into `buffer`, resuming after
// interruptions. Returns the count, 0 at the end of the file, or minus the
// errno of a failure. On Windows a Ctrl-Z byte ends the data, as it ends
// standard input: nothing from it on is handed out.
std::ptrdiff_t read_file_piece(OpenFile& file, char* buffer, std::size_t capacity) noexcept;

// Closes the file, if open.
void close_file(OpenFile& file) noexcept;

// The system clock: seconds since 1970-01-01T00:00:00Z, leap seconds not counted.
double now() noexcept;

// The system's local time zone at `unix_seconds` (POSIX time): on Unix as
// TZ and the tz database give it (localtime_r's tm_gmtoff and tm_zone), on
// Windows as the system's time-zone settings do (its zone's standard or
// daylight name). UTC when the system cannot say.
ZoneOffset local_zone(double unix_seconds);

// Closes standard output, so that an error that shows only when the data
// leaves the process is still seen. Returns 0, or the errno of the failure.
int close_standard_output() noexcept;

// A TCP connection of connect_tcp: a socket and the bytes received past the
// last line handed out. Opaque outside the platform layer.
struct Connection {
  std::intptr_t socket = -1;  // the descriptor (a SOCKET on Windows); -1 when closed
  std::string pending;
};

// Connects to `host` (a name, or a numeric IPv4 or IPv6 address) at `port`
// (a number or a service name), trying each of the host's addresses in turn
// within `timeout_ms` in all (the name's lookup itself is the system's and
// not bounded by it). Returns 0 with `connection` open, or the errno
// of the failure: ETIMEDOUT when the time ran out, EINTR when interrupted()
// became true first, EHOSTUNREACH when the name has no address (or cannot be
// looked up), else the last address's (ECONNREFUSED, ...). `connection` must
// not be open already.
int connect_tcp(const char* host, const char* port, int timeout_ms,
                Connection& connection) noexcept;

// Sends all of `text` within `timeout_ms`. A peer that has gone is an error
// and never a signal (no SIGPIPE). Returns 0, or the errno: ETIMEDOUT, EINTR
// when interrupted, EPIPE or ECONNRESET when the peer closed the connection.
int send_all(Connection& connection, std::string_view text, int timeout_ms) noexcept;

// Receives the next line within `timeout_ms` and stores it in `line` without
// its "\n" (a carriage return before it is kept). Returns 0, or the errno:
// ETIMEDOUT, EINTR when interrupted, ECONNRESET when the peer closed the
// connection before the line's end (what came of the line is dropped),
// EMSGSIZE for a line of more than 64 KiB.
int receive_line(Connection& connection, std::string& line, int timeout_ms) noexcept;

// Closes the connection, if open; it may then be connected again.
void close_connection(Connection& connection) noexcept;

// From now on SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break) no longer
// end the process but make interrupted() true for good, and cut short the
// waits of connect_tcp, send_all, receive_line and wait_until.
void watch_interrupts() noexcept;

// Whether an interrupt came since watch_interrupts().
bool interrupted() noexcept;

// Sleeps until now() reaches `unix_seconds` (at once when it has). Returns 0,
// or EINTR as soon as interrupted() is true (checked at least every 50 ms).
int wait_until(double unix_seconds) noexcept;

// Makes the folder at `path` (UTF-8) and any missing parents, with the usual
// permissions (0777 less the umask). Returns 0, also when it exists, or the
// errno of the failure (ENOTDIR where a part is a file).
int make_folders(const char* path) noexcept;

// Whether standard error is a terminal (a console on Windows).
bool error_is_terminal() noexcept;

// The processors a program may compute on at once (at least 1), or 0 in a
// build that cannot start a thread (WebAssembly without its threads).
unsigned cores() noexcept;
// The folder that holds the running program's file, in UTF-8 and without a
// trailing separator, for the data installed beside it: on Linux from
// /proc/self/exe, on Windows from GetModuleFileNameW. Empty where the system
// cannot say (another Unix without /proc, WebAssembly under node or a page).
std::string program_folder();

// The HTTP client of this build ("libcurl/7.88.1", "WinHTTP"), or an empty
// string when it has none (a build that cannot link one).
std::string http_client();

// Makes `request` with this build's HTTP client (http_client.cpp,
// http_none.cpp or the Windows layer's WinHTTP). Never throws.
void http_get(const HttpRequest& request, HttpResponse& response) noexcept;

}  // namespace lookangle::platform
