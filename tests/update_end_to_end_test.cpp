// dishpoint --update, the real program against HTTP servers that the test
// starts on the loopback address (127.0.0.1), never another: the answers a
// service may give, a server that stalls or cuts the body short, the limit on
// requests, and HTTPS with a certificate the test makes. In every failure
// the cache is byte for byte what it was.
//
// DISHPOINT_IDLE_TIMEOUT=1 shortens the wait for a stalled server from 60 s
// to one second. A build without an HTTP client is held to its message.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Fixed once for the test process; UpdateRun::dishpoint starts this path for every run.
const std::string kDishpoint = run_program::program_path("LOOKANGLE_DISHPOINT", DISHPOINT_PATH);

// True only when LOOKANGLE_TEXT is exactly "dos"; unset or any other value is false. The null test
// has to come first, since a string_view must not be built from a null pointer. Only the HTTPS
// test asks, to choose which messages it expects.
bool windows_target() {
  const char* text = std::getenv("LOOKANGLE_TEXT");
  return text != nullptr && std::string_view(text) == "dos";
}

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file that
// cannot be opened reads as an empty string, so a missing file shows up as a mismatch against the
// sample, not as an error here.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream closes on return, so a program started afterwards reads
// the whole text. The folder must already exist.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The sample OMM JSON of the repository, as a service would serve it.
std::string sample_json() { return read_file(fs::path(DATA_DIR) / "elements/geo-sample.json"); }

// An HTTP/1.1 server on 127.0.0.1 at a port the system chose. Each request
// is kept, and answered by `answer` on the connection's socket; the server
// stops with the object.
class LoopbackServer {
 public:
  using Answer = std::function<void(int socket, const std::string& request)>;

  // The socket is bound and listening before the constructor returns, and the kernel queues
  // connections from then on, so url() can be given to a client at once, even if the thread has
  // not yet reached its first poll.
  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    // Close-on-exec keeps the listener out of the programs the tests start; a child that inherited
    // it would hold the port open after the server is gone.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still zero, which asks the system for a free one; getsockname below
    // reads back which it chose.
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
    // Started last and in the body: serve() uses the listener, the mutex and the request list, and
    // the last two are declared after thread_, so an initialiser would start the thread before
    // they exist.
    thread_ = std::thread([this] { serve(); });
  }
  // The thread holds `this`, so the object must stay where it was built.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  LoopbackServer(LoopbackServer&&) = delete;
  LoopbackServer& operator=(LoopbackServer&&) = delete;
  // The order matters: the flag ends the loop in serve(), join waits for it, and only then is the
  // listener closed. Closed earlier, its number could be reused while the thread still polls it.
  // The wait is at most one 50 ms poll plus the connection being answered.
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  [[nodiscard]] std::string url(const std::string& path = "/geo.json") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // A copy taken under the lock, as the server thread may append while the caller reads.
  [[nodiscard]] std::vector<std::string> requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  [[nodiscard]] bool stopping() const { return stop_; }

 private:
  void serve() {
    // Serves one connection at a time, so an answer that waits holds up the next client.
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      // Accept is called only when a connection is ready. The 50 ms limit brings the loop back to
      // stop_ regularly; a blocking accept would leave the destructor waiting in join.
      if (::poll(&ready, 1, 50) <= 0) {
        continue;
      }
      const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (socket < 0) {
        continue;
      }
      std::string request;
      char block[4096];
      // The request's head, within a few seconds.
      for (int waited = 0; request.find("\r\n\r\n") == std::string::npos && waited < 100;) {
        pollfd data{socket, POLLIN, 0};
        // Only waits that bring nothing are counted: 100 of them at 50 ms make five seconds. A
        // head that arrives in pieces is put together across several reads.
        if (::poll(&data, 1, 50) <= 0) {
          ++waited;
          continue;
        }
        const auto got = ::recv(socket, block, sizeof block, 0);
        // Zero means the client closed, a negative value an error. What had come by then is still
        // recorded and answered.
        if (got <= 0) {
          break;
        }
        request.append(block, static_cast<std::size_t>(got));
      }
      {
        // Recorded before the answer goes out, so once the client has its reply and exits,
        // requests() already includes this request.
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // Runs on the server thread, outside the lock. The socket is closed as soon as it returns,
      // and that close is what ends a body sent without a Content-Length.
      answer_(socket, request);
      ::close(socket);
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on the test's thread while serve() reads it on its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards requests_, the one container both threads touch.
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Sends everything, however many calls it takes, or stops quietly once the client has gone. That
// is a normal end here: a client that refuses a body as too large may hang up while it is still
// being sent.
void send_all(int socket, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error return; without it SIGPIPE would end
    // the whole test process.
    const auto n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

// `headers` must be complete lines, each ending in CR LF, because the blank line that ends the
// head follows them directly. The length is counted from the body: "No GP data found\n" gives
// Content-Length: 17.
std::string response(const std::string& status, const std::string& body,
                     const std::string& headers = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// The sample, with validators; a 304 to a request that carries them.
LoopbackServer::Answer conditional_service() {
  // Keeps no state: the request alone decides the answer. The match includes the line ends on both
  // sides, so the validator must come back as a whole header line, quotes included.
  return [](int socket, const std::string& request) {
    if (request.find("\r\nIf-None-Match: \"v1\"\r\n") != std::string::npos) {
      // A 304 carries no body, so a client that keeps its elements has to take them from its
      // cache.
      send_all(socket, "HTTP/1.1 304 Not Modified\r\nConnection: close\r\nETag: \"v1\"\r\n\r\n");
      return;
    }
    send_all(socket, response("200 OK", sample_json(),
                              "Content-Type: application/json\r\nETag: \"v1\"\r\n"
                              "Last-Modified: Thu, 24 Dec 2026 11:00:00 GMT\r\n"));
  };
}

// A cache folder of the test's own, and runs of dishpoint over it.
class UpdateRun : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests running side by side out of each other's
  // folders; remove_all clears what an earlier process with the same id may have left.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("dishpoint-update-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // SetUp makes only root_, not this folder, so its existence shows that a run of the program, or
  // seed_cache, created it.
  [[nodiscard]] fs::path cache() const { return root_ / "dishpoint"; }

  run_program::Result dishpoint(std::vector<std::string> args,
                                const std::vector<std::string>& env = {}) {
    run_program::Invocation call;
    call.args = std::move(args);
    call.env = {"XDG_CACHE_HOME=" + root_.string(), "DISHPOINT_IDLE_TIMEOUT=1"};
    call.env.insert(call.env.end(), env.begin(), env.end());
    return run_program::run(kDishpoint, call);
  }

  // A cache as an earlier download left it.
  void seed_cache() {
    fs::create_directories(cache());
    write_file(cache() / "elements.json", sample_json());
    // The recorded source is none of the test servers' URLs, so its etag does not belong to them
    // and their answers are met as full downloads.
    write_file(cache() / "elements.fetched",
               "source http://127.0.0.1:1/old.json\nfetched 1700000000\nchecked 1700000000\n"
               "etag \"old\"\n");
  }
  // Joins both files, so that one comparison notices a change in the elements or in the record.
  [[nodiscard]] std::string cache_bytes() const {
    return read_file(cache() / "elements.json") + "\n--\n" +
           read_file(cache() / "elements.fetched");
  }

  // Whether the program has a client; without one, the message is checked.
  bool has_client() {
    // A probe at a loopback port where no server is expected; with a client, its outcome is
    // ignored. It must leave no record behind, since later runs without --force count on not being
    // held to the two-hour limit.
    const run_program::Result result = dishpoint({"--update", "--source=http://127.0.0.1:9/"});
    if (result.err.find("has no HTTP client") != std::string::npos) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("curl -o geo.json 'http://127.0.0.1:9/'"), std::string::npos);
      return false;
    }
    return true;
  }

  // Holds the cache folder and, in the HTTPS test, the key, the certificate and the served site
  // too. TearDown removes it all.
  fs::path root_;
};

// One download followed through: the summary, the two cache files, the request as the server saw
// it, and then three lookups that name no element file and so must read the cache.
TEST_F(UpdateRun, FetchesTheElementsThatNamesThenUse) {
  if (!has_client()) {
    GTEST_SKIP() << "this build has no HTTP client";
  }
  LoopbackServer server(conditional_service());
  const auto result = dishpoint({"--update", "--source=" + server.url()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("4 sets, fetched from 127.0.0.1"), std::string::npos) << result.out;
  // The service's bytes are stored as they came, not rewritten.
  EXPECT_EQ(read_file(cache() / "elements.json"), sample_json());
  const std::string record = read_file(cache() / "elements.fetched");
  // Both validators have to reach the record, as the next conditional request is built from them.
  EXPECT_NE(record.find("etag \"v1\"\n"), std::string::npos) << record;
  EXPECT_NE(record.find("last-modified Thu, 24 Dec 2026 11:00:00 GMT\n"), std::string::npos);
  // ASSERT, not EXPECT: the next line indexes the list.
  ASSERT_EQ(server.requests().size(), 1U);
  const std::string request = server.requests()[0];
  EXPECT_TRUE(request.starts_with("GET /geo.json HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: dishpoint/"), std::string::npos) << request;
  // Nothing is cached yet, so there is nothing to make the request conditional on.
  EXPECT_EQ(request.find("If-None-Match"), std::string::npos);

  // A name with no -e: the cache, and the text and JSON say so.
  const auto look = dishpoint({"-t", "2026-12-24T12:00Z", "sample inclined", "0:7:12W", "51:30N"});
  EXPECT_EQ(look.status, 0) << look.err;
  EXPECT_NE(look.out.find("Elements:         cache, fetched "), std::string::npos) << look.out;
  const auto json =
      dishpoint({"-f", "json", "-t", "2026-12-24T12:00Z", "sample inclined", "0:7:12W", "51:30N"});
  EXPECT_NE(json.out.find(R"("elements_source":"cache","elements_fetched":")"), std::string::npos)
      << json.out;
  const auto list = dishpoint({"-t", "2026-12-24T12:00Z", "--list", "0:7:12W", "51:30N"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(list.out.starts_with("Elements: cache, fetched ")) << list.out;
}

// Three updates against one server: the first downloads, the second falls inside the two hours and
// is not sent, the third is forced and gets a 304. The server's count, 1 and then 2, tells a
// request held back from one answered.
TEST_F(UpdateRun, AtMostOneRequestInTwoHoursAndA304KeepsTheCache) {
  if (!has_client()) {
    GTEST_SKIP() << "this build has no HTTP client";
  }
  LoopbackServer server(conditional_service());
  ASSERT_EQ(dishpoint({"--update", "--source=" + server.url()}).status, 0);
  // Being held back is not a failure: the status is 0 and the text names the time of the next
  // request.
  const auto again = dishpoint({"--update", "--source=" + server.url()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("at most one request every two hours: the next at "), std::string::npos)
      << again.out;
  EXPECT_EQ(server.requests().size(), 1U);

  const std::string elements = read_file(cache() / "elements.json");
  // --force lifts the time limit but not the validators, so the service can still answer without
  // sending the elements again.
  const auto forced = dishpoint({"--update", "--force", "--source=" + server.url()});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("The cached elements are current"), std::string::npos) << forced.out;
  ASSERT_EQ(server.requests().size(), 2U);
  const std::string conditional = server.requests()[1];
  EXPECT_NE(conditional.find("\r\nIf-None-Match: \"v1\"\r\n"), std::string::npos) << conditional;
  EXPECT_NE(conditional.find("\r\nIf-Modified-Since: Thu, 24 Dec 2026 11:00:00 GMT\r\n"),
            std::string::npos);
  EXPECT_EQ(read_file(cache() / "elements.json"), elements);
}

// A killed --update leaves its new file of up to 64 MiB in the cache's
// folder: the next update removes such files once they are an hour old,
// and leaves a younger one (a run under way) and every other file.
TEST_F(UpdateRun, TheNextUpdateRemovesWhatAKilledOneLeft) {
  if (!has_client()) {
    GTEST_SKIP() << "this build has no HTTP client";
  }
  seed_cache();
  const auto leave = [&](const char* name, std::chrono::hours age) {
    write_file(cache() / name, std::string(100000, ' '));
    fs::last_write_time(cache() / name, fs::file_time_type::clock::now() - age);
  };
  leave(".dishpoint-Ab12Cd", std::chrono::hours(3));
  leave(".dishpoint-4711-1", std::chrono::hours(2));  // as the Windows build names them
  leave(".dishpoint-young1", std::chrono::hours(0));
  leave("notes.txt", std::chrono::hours(5));
  LoopbackServer server(conditional_service());
  const auto result = dishpoint({"--update", "--source=" + server.url()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(cache() / ".dishpoint-Ab12Cd"));
  EXPECT_FALSE(fs::exists(cache() / ".dishpoint-4711-1"));
  EXPECT_TRUE(fs::exists(cache() / ".dishpoint-young1"));
  EXPECT_TRUE(fs::exists(cache() / "notes.txt"));
  EXPECT_EQ(read_file(cache() / "elements.json"), sample_json());
}

// Every answer that is not a whole, good download: the status and the
// service's first line said, nothing retried, the cache untouched.
struct FailureCase {
  const char* name;
  std::string answer;  // sent whole; empty: accept and stall
  int status;
  const char* said;  // in the message
  int drip_ms = 0;   // not 0: the answer `chunk` bytes at a time, this far apart
  std::size_t chunk = 2;
  std::vector<std::string> env{};
};

TEST_F(UpdateRun, EveryFailureKeepsTheCacheByteForByte) {
  if (!has_client()) {
    GTEST_SKIP() << "this build has no HTTP client";
  }
  const std::string json = sample_json();
  const FailureCase cases[] = {
      {"moved",
       response("301 Moved Permanently", "Moved to the new address\n",
                "Location: https://elsewhere.example/geo.json\r\n"),
       1, "answered 301 Moved Permanently, to \"https://elsewhere.example/geo.json\": Moved"},
      {"forbidden", response("403 Forbidden", "Too many requests from your address\nmore\n"), 1,
       "answered 403 Forbidden: Too many requests from your address"},
      {"missing", response("404 Not Found", "No GP data found\n"), 1,
       "answered 404 Not Found: No GP data found"},
      {"server error",
       response("500 Internal Server Error", "<html><body><h1>Oops</h1></body></html>"), 1,
       "answered 500 Internal Server Error: Oops"},
      // libcurl's words are the least speed's, WinHTTP's that no data came.
      {"stall", "", 1, "for the time allowed: the download was abandoned"},
      {"cut short",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) +
           "\r\nConnection: close\r\n\r\n" + json.substr(0, json.size() / 2),
       1, "ended before the answer did"},
      {"not json", response("200 OK", "this is not JSON\n"), 1, "is not usable"},
      {"no sets", response("200 OK", "[]\n"), 1, "is not usable"},
      {"too large by its length",
       "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\nConnection: close\r\n\r\n[", 1,
       "larger than 64 MiB"},
      {"too large as it comes",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[" + std::string(std::size_t{64} << 20, ' '), 1,
       "larger than 64 MiB"},
      // Eight bytes a second, under the least speed (1 kB/s over the idle
      // time, shortened to a second here).
      {"a drip", response("200 OK", json), 1, "127.0.0.1 sent less than 1.0 kB/s", 250},
      // 20 kB/s, above the least speed, past the whole time allowed
      // (shortened to two seconds here).
      {"past the deadline",
       "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n[" +
           std::string(200000, ' '),
       1,
       "took longer than",
       100,
       2000,
       {"DISHPOINT_TOTAL_TIMEOUT=2"}},
  };
  seed_cache();
  const std::string before = cache_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = c.answer;
    const int drip_ms = c.drip_ms;
    const std::size_t chunk = c.chunk;
    LoopbackServer server([answer, drip_ms, chunk](int socket, const std::string& /*request*/) {
      if (drip_ms > 0) {
        // The head at once, then the body a chunk at a time until the
        // client goes (six seconds at most).
        const std::size_t body = answer.find("\r\n\r\n") + 4;
        send_all(socket, answer.substr(0, body));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        for (std::size_t at = body; at < answer.size() && std::chrono::steady_clock::now() < until;
             at += chunk) {
          if (::send(socket, answer.data() + at, std::min(chunk, answer.size() - at),
                     MSG_NOSIGNAL) <= 0) {
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(drip_ms));
        }
        return;
      }
      if (!answer.empty()) {
        send_all(socket, answer);
        return;
      }
      // Accepted, then nothing until the client gives up (five seconds at most).
      pollfd gone{socket, POLLIN, 0};
      static_cast<void>(::poll(&gone, 1, 5000));
    });
    const auto result = dishpoint({"--update", "--force", "--source=" + server.url()}, c.env);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the cache is kept as it was"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(server.requests().size(), 1U);  // no retry
    EXPECT_EQ(cache_bytes(), before);
  }
}

// No has_client() here: all three runs are turned down before any request, so a build without a
// client must say the same. Status 2 marks these as errors of usage, against 1 for a download that
// failed.
TEST_F(UpdateRun, PlainHttpOnlyForLoopbackAndNothingAskedWithoutUpdate) {
  const auto remote = dishpoint({"--update", "--source=http://192.0.2.1/geo.json"});
  EXPECT_EQ(remote.status, 2);
  EXPECT_NE(remote.err.find("loopback address only"), std::string::npos) << remote.err;
  // No --update: no request, even with --source (a usage error) or a cache.
  const auto look = dishpoint({"--source=http://127.0.0.1:9/", "19.2E", "0:7:12W", "51:30N"});
  EXPECT_EQ(look.status, 2);
  EXPECT_NE(look.err.find("--source goes with --update"), std::string::npos) << look.err;
  // A name needs elements and there are none: the message points to --update, and nothing is
  // fetched unasked.
  const auto named = dishpoint({"sample inclined", "0:7:12W", "51:30N"});
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("run dishpoint --update"), std::string::npos) << named.err;
  // Nothing in this test seeds the cache, so the folder would exist only if one of the runs had
  // made it.
  EXPECT_FALSE(fs::exists(cache()));
}

// HTTPS through openssl's own test server, with a certificate made here
// for 127.0.0.1: refused as unknown, taken once its authority is named, and
// refused again for another name of the same server (localhost).
TEST_F(UpdateRun, HttpsVerifiesTheCertificateAndTakesANamedAuthority) {
  if (!has_client()) {
    GTEST_SKIP() << "this build has no HTTP client";
  }
  const std::string openssl = run_program::find_command("openssl");
  if (::access(openssl.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "openssl is not installed";
  }
  const fs::path site = root_ / "site";
  fs::create_directories(site);
  write_file(site / "geo.json", sample_json());
  const std::string key = (root_ / "key.pem").string();
  const std::string certificate = (root_ / "certificate.pem").string();
  run_program::Invocation make;
  make.args = {"req",     "-x509", "-newkey",       "rsa:2048",  "-nodes",
               "-keyout", key,     "-out",          certificate, "-days",
               "1",       "-subj", "/CN=127.0.0.1", "-addext",   "subjectAltName=IP:127.0.0.1"};
  ASSERT_EQ(run_program::run_native(openssl, make).status, 0);

  // A free port: the system's choice, released for openssl to take.
  const int port = loopback::free_port();
  ASSERT_NE(port, 0);
  const pid_t server = ::fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    if (::chdir(site.c_str()) != 0) {
      ::_exit(127);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    ::execl(openssl.c_str(), "openssl", "s_server", "-accept", accept.c_str(), "-cert",
            certificate.c_str(), "-key", key.c_str(), "-WWW", "-quiet", nullptr);
    ::_exit(127);
  }
  // Until it listens, within five seconds.
  bool listening = false;
  for (int i = 0; i < 100 && !listening; ++i) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    listening = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (!listening) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/geo.json";
  if (listening) {
    const auto refused = dishpoint({"--update", "--source=" + url});
    EXPECT_EQ(refused.status, 1);
    // wine's WinHTTP reports only that the secure channel failed.
    EXPECT_NE(
        refused.err.find(windows_target() ? "127.0.0.1"
                                          : "the certificate of 127.0.0.1 cannot be verified"),
        std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(cache() / "elements.json"));
    const auto trusted = dishpoint({"--update", "--source=" + url, "--ca-file=" + certificate});
    if (windows_target()) {
      EXPECT_EQ(trusted.status, 1);
      EXPECT_NE(trusted.err.find("Windows certificate store"), std::string::npos) << trusted.err;
    } else {
      EXPECT_EQ(trusted.status, 0) << trusted.err;
      EXPECT_EQ(read_file(cache() / "elements.json"), sample_json());
      // Its authority trusted, the certificate is still not one of the name
      // asked for (it names 127.0.0.1 alone): refused, as any other name's.
      const auto other_name =
          dishpoint({"--update", "--force", "--ca-file=" + certificate,
                     "--source=https://localhost:" + std::to_string(port) + "/geo.json"});
      EXPECT_EQ(other_name.status, 1);
      EXPECT_NE(other_name.err.find("the certificate of localhost cannot be verified"),
                std::string::npos)
          << other_name.err;
    }
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  EXPECT_TRUE(listening) << "openssl s_server did not listen on " << port;
}

}  // namespace
