// TCP connections and waits, the same on every system over the primitives of
// sockets.h: deadlines, interrupt slices, the loop over a name's addresses
// and the framing of lines.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace lookangle::platform {

namespace sockets {

namespace {

constexpr int kSliceMs = 50;  // the longest a wait goes without looking at the flag

}  // namespace

// Waits in slices so that an interrupt is noticed soon: with 120 ms left, the slices are at most
// 50, 50 and 20 ms. Whatever wait_slice returns other than kNotYet ends the wait.
int wait_ready(std::intptr_t socket, Readiness readiness, Deadline deadline) noexcept {
  for (;;) {
    if (interrupted()) {
      return EINTR;
    }
    // The cast drops fractions, so less than a whole millisecond left counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return ETIMEDOUT;
    }
    const int error = wait_slice(socket, readiness,
                                 static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
    if (error != kNotYet) {
      return error;
    }
  }
}

}  // namespace sockets

namespace {

using sockets::Deadline;
using sockets::kNotYet;
using sockets::Readiness;

constexpr double kSliceSeconds = 0.05;  // wait_until's longest sleep between looks at the flag
constexpr std::size_t kLongestLine = std::size_t{64} * 1024;  // bytes, a line's end not counted

// A negative timeout counts as zero. The steady clock keeps the deadline fixed when the system
// time is changed.
Deadline deadline_in(int timeout_ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
}

}  // namespace

int connect_tcp(const char* host, const char* port, int timeout_ms,
                Connection& connection) noexcept {
  // Taken before the lookup, so the time spent there counts, and all addresses share this one
  // deadline.
  const Deadline deadline = deadline_in(timeout_ms);
  addrinfo* found = nullptr;
  if (const int lookup = sockets::look_up(host, port, found); lookup != 0) {
    return lookup;
  }
  // Returned when the lookup yields an empty list.
  int error = EHOSTUNREACH;
  for (const addrinfo* address = found; address != nullptr;
       address = sockets::next_address(*address)) {
    std::intptr_t socket = -1;
    error = sockets::connect_one(*address, deadline, socket);
    if (error == 0) {
      connection.socket = socket;
      // Bytes left from an earlier connection would otherwise be read as the start of this one's
      // first line.
      connection.pending.clear();
      break;
    }
    // These two end the whole attempt; after another error the next address is tried, and the last
    // error is returned.
    if (error == ETIMEDOUT || error == EINTR) {
      break;
    }
  }
  sockets::free_addresses(found);
  return error;
}

int send_all(Connection& connection, std::string_view text, int timeout_ms) noexcept {
  const Deadline deadline = deadline_in(timeout_ms);
  while (!text.empty()) {
    std::size_t sent = 0;
    int error = sockets::send_some(connection.socket, text, sent);
    if (error == 0) {
      // A send may take only part: if 4 of 10 bytes go, the next round offers the remaining 6.
      text.remove_prefix(sent);
      continue;
    }
    if (error == kNotYet) {
      error = sockets::wait_ready(connection.socket, Readiness::write, deadline);
    }
    if (error != 0) {
      return error;
    }
  }
  return 0;
}

// Bytes after a newline stay in `pending` for the next call: "ab\ncd" gives "ab" and keeps "cd". A
// carriage return before the newline is left in the line.
int receive_line(Connection& connection, std::string& line, int timeout_ms) noexcept {
  try {
    const Deadline deadline = deadline_in(timeout_ms);
    std::array<char, 4096> block{};
    for (;;) {
      const auto end = connection.pending.find('\n');
      if (end != std::string::npos) {
        line.assign(connection.pending, 0, end);
        connection.pending.erase(0, end + 1);
        return 0;
      }
      // Checked only when no newline is buffered, so that a peer that never ends its line cannot
      // grow `pending` without bound.
      if (connection.pending.size() > kLongestLine) {
        return EMSGSIZE;
      }
      std::size_t got = 0;
      int error = sockets::receive_some(connection.socket, block.data(), block.size(), got);
      // No error and no bytes means the peer closed the connection; the unfinished line is
      // dropped.
      if (error == 0 && got == 0) {
        connection.pending.clear();
        return ECONNRESET;
      }
      if (error == 0) {
        connection.pending.append(block.data(), got);
        continue;
      }
      if (error == kNotYet) {
        error = sockets::wait_ready(connection.socket, Readiness::read, deadline);
      }
      if (error != 0) {
        return error;
      }
    }
  } catch (...) {
    // The function is noexcept, so a failed string allocation must become an error code here.
    return ENOMEM;
  }
}

void close_connection(Connection& connection) noexcept {
  if (connection.socket != -1) {
    sockets::close_socket(connection.socket);
  }
  // Marks the connection as closed, so a second call does not close the same descriptor again.
  connection.socket = -1;
  connection.pending.clear();
}

int wait_until(double unix_seconds) noexcept {
  for (;;) {
    if (interrupted()) {
      return EINTR;
    }
    const double left = unix_seconds - now();
    // Written as a negation so that a NaN also ends the wait.
    if (!(left > 0)) {
      return 0;
    }
    sockets::sleep_for(std::min(left, kSliceSeconds));  // an interrupt: the flag is looked at above
  }
}

}  // namespace lookangle::platform
