// The platform layer's TCP client and waits, against a listener of the test's
// own on the loopback address.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace platform = lookangle::platform;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
void close_socket(Socket s) { static_cast<void>(::closesocket(s)); }
#else
using Socket = int;
void close_socket(Socket s) { static_cast<void>(::close(s)); }
#endif

// A listening socket on 127.0.0.1 at a port the system chose, queueing up
// to about `backlog` connections not yet accepted.
class Listener {
 public:
  // The port is known only once bind has run, so getsockname comes after it, and the constructor
  // returns with the socket already listening, so a client can connect before accept_one is
  // called. The EXPECTs record a failed step without stopping the constructor.
  explicit Listener(int backlog = 4) {
#ifdef _WIN32
    // Winsock must be started before the first socket call in the process.
    WSADATA data{};
    static_cast<void>(::WSAStartup(MAKEWORD(2, 2), &data));
#endif
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(socket_, backlog), 0);
    // getsockname overwrites the zero port with the one bind assigned, in network byte order,
    // hence the ntohs below.
    EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = std::to_string(ntohs(address.sin_port));
  }
  // The destructor closes the socket, so a copy or a moved-from object would close it a second
  // time.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  Listener(Listener&&) = delete;
  Listener& operator=(Listener&&) = delete;
  ~Listener() { close_socket(socket_); }

  [[nodiscard]] const std::string& port() const { return port_; }
  // Blocks until a connection is queued. The caller owns the returned socket and closes it.
  [[nodiscard]] Socket accept_one() const { return ::accept(socket_, nullptr, nullptr); }

 private:
  Socket socket_;
  std::string port_;
};

void send_text(Socket s, const std::string& text) {
  static_cast<void>(::send(s, text.data(), static_cast<int>(text.size()), 0));
}

// Takes one byte at a time so that nothing beyond `size` is consumed. The text comes back shorter
// if the peer closes or recv fails first.
std::string receive_text(Socket s, std::size_t size) {
  std::string text;
  char c = 0;
  while (text.size() < size && ::recv(s, &c, 1, 0) == 1) {
    text += c;
  }
  return text;
}

TEST(Network, LinesBothWays) {
  const Listener listener;
  std::string heard;
  std::thread peer([&] {
    const Socket s = listener.accept_one();
    // 8 is the exact length of "P 1 2\np\n", 6 bytes and 2. A larger count would leave this thread
    // waiting for bytes that the client doesn't send.
    heard = receive_text(s, 8);
    // The third line is cut in two, "sec" now and "ond\n" after the pause, so receive_line has to
    // keep a partial line until its end arrives. The bytes already sent hold two whole lines,
    // which must come out one per call.
    send_text(s, "RPRT 0\nfirst\r\nsec");
    std::this_thread::sleep_for(milliseconds(100));
    send_text(s, "ond\n\n");
    close_socket(s);
  });
  platform::Connection connection;
  ASSERT_EQ(platform::connect_tcp("127.0.0.1", listener.port().c_str(), 2000, connection), 0);
  EXPECT_EQ(platform::send_all(connection, "P 1 2\np\n", 2000), 0);
  std::string line;
  // Only the "\n" is taken off: "first" keeps its "\r", and the last "\n" on its own gives an
  // empty line, which is a success and not the end of the stream.
  for (const char* expected : {"RPRT 0", "first\r", "second", ""}) {
    EXPECT_EQ(platform::receive_line(connection, line, 2000), 0);
    EXPECT_EQ(line, expected);
  }
  // With the four lines consumed and the peer closed, the end of the stream is reported as
  // ECONNRESET.
  EXPECT_EQ(platform::receive_line(connection, line, 2000), ECONNRESET);
  // The peer thread writes `heard`, so it is read only after the join.
  peer.join();
  EXPECT_EQ(heard, "P 1 2\np\n");
  platform::close_connection(connection);
  EXPECT_EQ(connection.socket, -1);
}

TEST(Network, SilenceTimesOut) {
  const Listener listener;
  // Holds the peer's socket open while the client waits. If the peer closed early, receive_line
  // would report ECONNRESET in place of the timeout.
  std::promise<void> done;
  std::thread peer([&] {
    const Socket s = listener.accept_one();
    done.get_future().wait();
    close_socket(s);
  });
  platform::Connection connection;
  ASSERT_EQ(platform::connect_tcp("127.0.0.1", listener.port().c_str(), 2000, connection), 0);
  std::string line;
  const auto start = steady_clock::now();
  EXPECT_EQ(platform::receive_line(connection, line, 200), ETIMEDOUT);
  const auto waited = steady_clock::now() - start;
  // Must come before the join, since the peer waits for it before it closes and ends.
  done.set_value();
  // The lower bound sits 10 ms under the 200 ms asked for, to allow for coarse timers.
  EXPECT_GE(waited, milliseconds(190));
  EXPECT_LT(waited, milliseconds(1000));
  peer.join();
  platform::close_connection(connection);
}

TEST(Network, APeerThatHasGoneIsAnErrorNotASignal) {
  const Listener listener;
  std::thread peer([&] { close_socket(listener.accept_one()); });
  platform::Connection connection;
  ASSERT_EQ(platform::connect_tcp("127.0.0.1", listener.port().c_str(), 2000, connection), 0);
  // After the join the peer's socket is certainly closed, so the receive below meets the end of
  // the stream and not a silent connection.
  peer.join();
  std::string line;
  EXPECT_EQ(platform::receive_line(connection, line, 2000), ECONNRESET);
  // The first send after the close may still be taken; a later one fails,
  // and SIGPIPE (left at its default, the end of the process) never comes.
  int error = 0;
  // The pauses give the peer's reset time to arrive between sends. Fifty rounds of 10 ms allow it
  // at least half a second.
  for (int i = 0; i < 50 && error == 0; ++i) {
    error = platform::send_all(connection, "P 1 2\n", 2000);
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Which of the two errors appears depends on whether the send meets the reset itself or a
  // connection already marked as broken.
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
  platform::close_connection(connection);
}

TEST(Network, NoListenerRefuses) {
  std::string port;
  {
    // The listener lives only for this block: it yields a port number that was free a moment ago,
    // and its destructor stops the listening before the connection is tried.
    const Listener closed;
    port = closed.port();
  }
  platform::Connection connection;
  EXPECT_EQ(platform::connect_tcp("127.0.0.1", port.c_str(), 5000, connection), ECONNREFUSED);
  EXPECT_EQ(connection.socket, -1);
}

TEST(Network, AConnectionNotTakenTimesOut) {
  // A listener that accepts nothing: once its queue is full the system
  // drops the next connection's handshake, and the connection waits.
  const Listener listener(1);
  // The connections stay open in the vector, so the earlier ones keep their places in the queue
  // while later ones are tried.
  std::vector<platform::Connection> queued(4);
  int error = 0;
  for (auto& connection : queued) {
    const auto start = steady_clock::now();
    error = platform::connect_tcp("127.0.0.1", listener.port().c_str(), 300, connection);
    if (error != 0) {
      EXPECT_GE(steady_clock::now() - start, milliseconds(290));
      EXPECT_EQ(connection.socket, -1);
      break;
    }
  }
  // Runs over all four, including the one that failed and those never tried, whose socket is not
  // open.
  for (auto& connection : queued) {
    platform::close_connection(connection);
  }
  // Still 0 means that all four connected, so no timeout took place to be checked.
  if (error == 0) {
    GTEST_SKIP() << "this system queues more connections than the test makes";
  }
  EXPECT_EQ(error, ETIMEDOUT);
}

TEST(Network, WaitUntilSleepsToTheInstant) {
  const double start = platform::now();
  // An instant already past, here by 10 seconds, returns success at once.
  EXPECT_EQ(platform::wait_until(start - 10), 0);
  EXPECT_LT(platform::now() - start, 0.05);
  EXPECT_EQ(platform::wait_until(start + 0.3), 0);
  const double end = platform::now();
  EXPECT_GE(end, start + 0.3);
  EXPECT_LT(end, start + 0.6);
}

#ifndef _WIN32
// Last in the file: the interrupt stays for the rest of the process.
TEST(Network, AnInterruptCutsTheWaitsShort) {
  // Has to come before the signal is sent: SIGINT's default action would end the test process.
  platform::watch_interrupts();
  EXPECT_FALSE(platform::interrupted());
  // The system completes the connection into the listener's queue: nobody
  // accepts it, nothing comes. A child of the test interrupts the wait.
  const Listener listener;
  platform::Connection connection;
  ASSERT_EQ(platform::connect_tcp("127.0.0.1", listener.port().c_str(), 2000, connection), 0);
  // Taken before the fork, so that the child holds its parent's id and not its own.
  const pid_t test = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::usleep(300000);
    // Sent about 0.3 s after the fork, well inside the 5 s receive below. The child then leaves
    // through _exit, so it runs none of the test program's remaining tests or exit handlers.
    static_cast<void>(::kill(test, SIGINT));
    ::_exit(0);
  }
  std::string line;
  const auto start = steady_clock::now();
  EXPECT_EQ(platform::receive_line(connection, line, 5000), EINTR);
  // The clock starts after the fork, when the child may already be sleeping, so the bound is a
  // little under 300 ms.
  EXPECT_GE(steady_clock::now() - start, milliseconds(250));
  EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
  EXPECT_TRUE(platform::interrupted());
  // The interrupt is remembered, so a wait begun after it ends at once too. The next check still
  // measures from `start`: a full 5 s wait would break its 2 s limit.
  EXPECT_EQ(platform::wait_until(platform::now() + 5), EINTR);
  EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
  // Collects the child, which would otherwise remain as a zombie until this process ends.
  static_cast<void>(::waitpid(child, nullptr, 0));
  platform::close_connection(connection);

  // SIGTERM is caught alike: the process is still here.
  static_cast<void>(::kill(::getpid(), SIGTERM));
  EXPECT_TRUE(platform::interrupted());
}
#endif

}  // namespace
