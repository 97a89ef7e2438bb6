#pragma once

// What each system gives connection.cpp, which keeps the protocol-
// independent part of TCP connections and waits once for every platform:
// the deadlines, the interrupt slices, the address loop and the line framing.
// sockets_unix.cpp and sockets_win.cpp implement these few primitives over
// BSD sockets and Winsock. Internal to the platform layer.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct addrinfo;  // the system's (netdb.h, ws2tcpip.h)

namespace lookangle::platform::sockets {

using Deadline = std::chrono::steady_clock::time_point;

// What a socket is waited for; `connect` is writable, or a connection that failed.
enum class Readiness { read, write, connect };

// Returned by the primitives below for "not yet": a transfer that would
// block, a wait whose slice ended (or was interrupted) before the socket was ready.
constexpr int kNotYet = EAGAIN;

// Looks up `host` at `port` for a TCP stream of any family. Returns 0 with
// `found` set (for free_addresses), or the errno: EHOSTUNREACH when the name
// has no address, ENOMEM, or the system's.
int look_up(const char* host, const char* port, addrinfo*& found) noexcept;

// The next address of the list look_up made, or nullptr.
const addrinfo* next_address(const addrinfo& address) noexcept;

void free_addresses(addrinfo* found) noexcept;

// One address: a non-blocking socket, commands sent at once, connected by the
// deadline (waiting through wait_ready). Returns 0 with `socket` set, or the
// errno with no socket left open.
int connect_one(const addrinfo& address, Deadline deadline, std::intptr_t& socket) noexcept;

// Waits at most `slice_ms` for `socket`. Returns 0 when ready (or failed:
// the next transfer says which), kNotYet, or the errno (for a connection
// that failed, its own).
int wait_slice(std::intptr_t socket, Readiness readiness, int slice_ms) noexcept;

// One send or receive of what the system takes or has now. Returns 0 with
// `count` set (0 received: the peer closed), kNotYet, or the errno.
int send_some(std::intptr_t socket, std::string_view text, std::size_t& count) noexcept;
int receive_some(std::intptr_t socket, char* buffer, std::size_t size, std::size_t& count) noexcept;

void close_socket(std::intptr_t socket) noexcept;

// Sleeps about `seconds` (at most a slice's length).
void sleep_for(double seconds) noexcept;

// Waits until `socket` is ready, in slices so that an interrupt caught on
// another thread is seen too. Returns 0, ETIMEDOUT, EINTR or the errno.
// (connection.cpp)
int wait_ready(std::intptr_t socket, Readiness readiness, Deadline deadline) noexcept;

}  // namespace lookangle::platform::sockets
