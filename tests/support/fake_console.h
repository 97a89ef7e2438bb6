#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"

// A scripted rotator at the other end of FakeConsole::connect_tcp: its
// replies come from a queue, and what is sent to it is kept.
struct FakeRotator {
  struct Reply {
    std::string line;  // what receive_line hands out,
    int error = 0;     // or, when not 0, the errno it reports instead
  };
  int connect_failure = 0;     // errno that connect_tcp reports
  std::deque<Reply> replies;   // handed out in order, then `when_empty`
  int when_empty = ETIMEDOUT;  // reported once the replies have run out
  int send_failure = 0;        // errno that every send reports

  std::string host;
  std::string port;
  int connections = 0;
  bool open = false;  // a link is alive
  std::string sent;   // every byte sent, in order
  std::vector<int> send_timeouts;
  std::vector<int> receive_timeouts;
};

class FakeLink final : public lookangle::Link {
 public:
  explicit FakeLink(FakeRotator& rotator) : rotator_(rotator) { rotator_.open = true; }
  FakeLink(const FakeLink&) = delete;
  FakeLink& operator=(const FakeLink&) = delete;
  FakeLink(FakeLink&&) = delete;
  FakeLink& operator=(FakeLink&&) = delete;
  ~FakeLink() override { rotator_.open = false; }

  int send(std::string_view text, int timeout_ms) override {
    rotator_.send_timeouts.push_back(timeout_ms);
    if (rotator_.send_failure != 0) {
      return rotator_.send_failure;
    }
    rotator_.sent += text;
    return 0;
  }

  int receive_line(std::string& line, int timeout_ms) override {
    rotator_.receive_timeouts.push_back(timeout_ms);
    if (rotator_.replies.empty()) {
      return rotator_.when_empty;
    }
    const FakeRotator::Reply reply = rotator_.replies.front();
    rotator_.replies.pop_front();
    if (reply.error == 0) {
      line = reply.line;
    }
    return reply.error;
  }

 private:
  FakeRotator& rotator_;
};

// A stand-in for the system: standard input from a string, handed over in
// chunks of at most `chunk` bytes per read; standard error and standard output
// collected; the environment from a map; the text conventions as chosen.
// A file of FakeConsole::files, read a piece at a time.
class FakeFile final : public lookangle::InputFile {
 public:
  FakeFile(std::string_view text, std::size_t piece, int failure)
      : text_(text), piece_(piece), failure_(failure) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, piece_, text_.size()});
    if (n == 0 && failure_ != 0) {
      return -failure_;
    }
    std::memcpy(buffer, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view text_;
  std::size_t piece_;
  int failure_;
};

class FakeConsole final : public lookangle::Console {
 public:
  std::string input;
  std::size_t chunk = static_cast<std::size_t>(-1);
  int read_failure = 0;  // errno reported by the read after the input runs out; 0: plain end
  std::map<std::string, std::string, std::less<>> variables;
  int output_failure = 0;         // errno that write_output reports
  int close_failure = 0;          // errno that close_output reports
  int file_failure = 0;           // errno that write_file reports
  int file_read_failure = 0;      // errno that a file's read reports after its text; 0: plain end
  std::size_t file_piece = 4093;  // the most bytes a read of a file hands out
  lookangle::TextConventions text = lookangle::kUnixText;
  bool record_reads = false;  // keep a copy of standard error at every read
  double clock = 1798113600;  // the system clock: 2026-12-24T12:00:00Z
  unsigned threads = 0;       // cores(): none, as on the page, unless a test gives some

  std::string errors;
  std::string output;
  int output_writes = 0;
  int output_closes = 0;
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::pair<std::string, std::string>> links;  // names of one file, for same_file
  int error_writes = 0;
  int reads = 0;
  std::vector<std::string> errors_at_read;  // with record_reads: standard error at each read
  std::string errors_at_output;             // standard error when the report was written

  FakeRotator rotator;  // what connect_tcp reaches
  // An interrupt comes when the clock reaches this: a wait_until for then or
  // later ends there with EINTR.
  double interrupt_at = std::numeric_limits<double>::infinity();
  bool watching_interrupts = false;
  bool interrupt_seen = false;
  std::vector<double> waits;  // the instants wait_until was asked for

  [[nodiscard]] lookangle::TextConventions conventions() const override { return text; }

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

  int open_file(const std::string& path, std::unique_ptr<lookangle::InputFile>& file) override {
    const auto found = files.find(path);
    if (found == files.end()) {
      return 2;  // ENOENT
    }
    file = std::make_unique<FakeFile>(found->second, file_piece, file_read_failure);
    return 0;
  }

  // One file under two names: a name of `files` is itself, and each pair
  // of `links` (either way round) names one file.
  bool same_file(const std::string& a, const std::string& b) override {
    if (a == b) {
      return files.contains(a);
    }
    return std::any_of(links.begin(), links.end(), [&](const auto& link) {
      return (link.first == a && link.second == b) || (link.first == b && link.second == a);
    });
  }

  double now() override { return clock; }

  // The local time zone: UTC, or what `zone` says.
  std::function<lookangle::ZoneOffset(double)> zone;
  lookangle::ZoneOffset local_zone(double unix_seconds) override {
    return zone ? zone(unix_seconds) : lookangle::ZoneOffset{0, "UTC"};
  }

  int connect_tcp(const std::string& host, const std::string& port, int /*timeout_ms*/,
                  std::unique_ptr<lookangle::Link>& link) override {
    rotator.host = host;
    rotator.port = port;
    if (rotator.connect_failure != 0) {
      return rotator.connect_failure;
    }
    ++rotator.connections;
    link = std::make_unique<FakeLink>(rotator);
    return 0;
  }

  void watch_interrupts() override { watching_interrupts = true; }

  bool interrupted() override { return interrupt_seen; }

  // Moves the clock on to the instant at once.
  int wait_until(double unix_seconds) override {
    waits.push_back(unix_seconds);
    if (interrupt_seen || unix_seconds >= interrupt_at) {
      clock = std::max(clock, std::min(unix_seconds, interrupt_at));
      interrupt_seen = true;
      return EINTR;
    }
    clock = std::max(clock, unix_seconds);
    return 0;
  }

  // The HTTP client: none unless named; each request kept, `http_reply`
  // the answer to all, after two calls of the progress (half, then all of
  // a megabyte) when the request asks for them.
  std::string client;
  lookangle::HttpResponse http_reply;
  std::vector<lookangle::HttpRequest> http_requests;
  bool error_terminal = false;

  int make_folders(const std::string& /*path*/) override { return 0; }
  bool error_is_terminal() override { return error_terminal; }
  unsigned cores() override { return threads; }
  std::string http_client() override { return client; }
  void http_get(const lookangle::HttpRequest& request, lookangle::HttpResponse& response) override {
    http_requests.push_back(request);
    if (request.progress) {
      request.progress(500000, 1000000);
      request.progress(1000000, 1000000);
    }
    response = http_reply;
  }

  const char* environment(const char* name) override {
    const auto found = variables.find(std::string_view(name));
    return found == variables.end() ? nullptr : found->second.c_str();
  }

 private:
  std::size_t consumed_ = 0;
};
