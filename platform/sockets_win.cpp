// The socket primitives of sockets.h over Winsock 2 (connection.cpp builds
// the connections on them). Only the programs that talk to a rotator or a
// server link this file and ws2_32.
// Winsock 2 comes before windows.h, which would bring in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
// And then the rest of the system's.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace lookangle::platform {

namespace {

// The errno closest to a Winsock error.
int errno_of_socket(int error) noexcept {
  switch (error) {
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAECONNRESET:
    case WSAENETRESET:
    case WSAECONNABORTED:
      return ECONNRESET;
    case WSAESHUTDOWN:
    case WSAENOTCONN:
      return EPIPE;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
      return EHOSTUNREACH;
    case WSAENETUNREACH:
    case WSAENETDOWN:
      return ENETUNREACH;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEINTR:
      return EINTR;
    case WSA_NOT_ENOUGH_MEMORY:
    case WSAENOBUFS:
      return ENOMEM;
    default:
      return EIO;
  }
}

int last_socket_error() noexcept { return errno_of_socket(::WSAGetLastError()); }

// The errno of a transfer that failed, kNotYet where it would have blocked.
int transfer_error() noexcept {
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? sockets::kNotYet : last_socket_error();
}

// Winsock, started once for the process (and left to the process's end).
int start_winsock() noexcept {
  static const int started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started == 0 ? 0 : EIO;
}

SOCKET socket_of(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

}  // namespace

namespace sockets {

int look_up(const char* host, const char* port, addrinfo*& found) noexcept {
  if (const int error = start_winsock(); error != 0) {
    return error;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  const int lookup = ::getaddrinfo(host, port, &hints, &found);
  return lookup == 0 ? 0 : lookup == EAI_MEMORY ? ENOMEM : EHOSTUNREACH;
}

const addrinfo* next_address(const addrinfo& address) noexcept { return address.ai_next; }

void free_addresses(addrinfo* found) noexcept { ::freeaddrinfo(found); }

int connect_one(const addrinfo& address, Deadline deadline, std::intptr_t& socket) noexcept {
  const SOCKET made = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (made == INVALID_SOCKET) {
    return last_socket_error();
  }
  u_long non_blocking = 1;
  int error = ::ioctlsocket(made, FIONBIO, &non_blocking) == 0 ? 0 : last_socket_error();
  // Commands are a few bytes each and wait for their answer: send them at once.
  const BOOL on = TRUE;
  static_cast<void>(
      ::setsockopt(made, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on));
  if (error == 0 &&
      ::connect(made, address.ai_addr, static_cast<int>(address.ai_addrlen)) == SOCKET_ERROR) {
    const int started = ::WSAGetLastError();
    error = started == WSAEWOULDBLOCK
                ? wait_ready(static_cast<std::intptr_t>(made), Readiness::connect, deadline)
                : errno_of_socket(started);
  }
  if (error != 0) {
    static_cast<void>(::closesocket(made));
    return error;
  }
  socket = static_cast<std::intptr_t>(made);
  return 0;
}

int wait_slice(std::intptr_t socket, Readiness readiness, int slice_ms) noexcept {
  const SOCKET waited = socket_of(socket);
  timeval pause{0, static_cast<long>(slice_ms) * 1000};
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(waited, &ready);
  FD_SET(waited, &failed);  // a failed connection shows here, not as writable
  const int count = readiness == Readiness::read ? ::select(0, &ready, nullptr, &failed, &pause)
                                                 : ::select(0, nullptr, &ready, &failed, &pause);
  if (count == SOCKET_ERROR) {
    return last_socket_error();
  }
  if (count == 0) {
    return kNotYet;
  }
  if (readiness == Readiness::connect && FD_ISSET(waited, &failed)) {
    int error = 0;
    int length = sizeof error;
    static_cast<void>(
        ::getsockopt(waited, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length));
    return error == 0 ? ECONNREFUSED : errno_of_socket(error);
  }
  return 0;  // ready, or failed: the next call says which
}

int send_some(std::intptr_t socket, std::string_view text, std::size_t& count) noexcept {
  const auto most = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int sent = ::send(socket_of(socket), text.data(), most, 0);
  if (sent == SOCKET_ERROR) {
    return transfer_error();
  }
  count = static_cast<std::size_t>(sent);
  return 0;
}

int receive_some(std::intptr_t socket, char* buffer, std::size_t size,
                 std::size_t& count) noexcept {
  const auto most = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  const int got = ::recv(socket_of(socket), buffer, most, 0);
  if (got == SOCKET_ERROR) {
    return transfer_error();
  }
  count = static_cast<std::size_t>(got);
  return 0;
}

void close_socket(std::intptr_t socket) noexcept {
  static_cast<void>(::closesocket(socket_of(socket)));
}

void sleep_for(double seconds) noexcept { ::Sleep(static_cast<DWORD>(seconds * 1000) + 1); }

}  // namespace sockets

}  // namespace lookangle::platform
