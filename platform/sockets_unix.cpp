// The socket primitives of sockets.h over BSD sockets (connection.cpp
// builds the connections on them). Only the programs that talk to a
// rotator or a server link this file: the name lookup (getaddrinfo) stays
// out of the others, which a static link would otherwise warn about.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace lookangle::platform {

namespace {

int make_non_blocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    return errno;
  }
  return 0;
}

// The errno of a transfer that failed, kNotYet where it would have blocked.
int transfer_error() noexcept {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? sockets::kNotYet : errno;
}

}  // namespace

namespace sockets {

int look_up(const char* host, const char* port, addrinfo*& found) noexcept {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  const int lookup = ::getaddrinfo(host, port, &hints, &found);
  return lookup == 0            ? 0
         : lookup == EAI_SYSTEM ? errno
         : lookup == EAI_MEMORY ? ENOMEM
                                : EHOSTUNREACH;
}

const addrinfo* next_address(const addrinfo& address) noexcept { return address.ai_next; }

void free_addresses(addrinfo* found) noexcept { ::freeaddrinfo(found); }

int connect_one(const addrinfo& address, Deadline deadline, std::intptr_t& socket) noexcept {
  const int fd = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (fd < 0) {
    return errno;
  }
  int error = make_non_blocking(fd);
  const int on = 1;
#ifdef SO_NOSIGPIPE
  if (error == 0 && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) {
    error = errno;
  }
#endif
  // Commands are a few bytes each and wait for their answer: send them at once.
  static_cast<void>(::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on));
  if (error == 0 && ::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS || error == EINTR) {
      error = wait_ready(fd, Readiness::connect, deadline);
      socklen_t length = sizeof error;
      if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    static_cast<void>(::close(fd));
    return error;
  }
  socket = fd;
  return 0;
}

int wait_slice(std::intptr_t socket, Readiness readiness, int slice_ms) noexcept {
  pollfd ready{static_cast<int>(socket),
               static_cast<short>(readiness == Readiness::read ? POLLIN : POLLOUT), 0};
  const int count = ::poll(&ready, 1, slice_ms);
  if (count > 0) {
    return 0;  // ready, or failed: the next call says which
  }
  return count < 0 && errno != EINTR ? errno : kNotYet;
}

int send_some(std::intptr_t socket, std::string_view text, std::size_t& count) noexcept {
#ifdef MSG_NOSIGNAL
  constexpr int kFlags = MSG_NOSIGNAL;
#else
  constexpr int kFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif
  const auto sent = ::send(static_cast<int>(socket), text.data(), text.size(), kFlags);
  if (sent < 0) {
    return transfer_error();
  }
  count = static_cast<std::size_t>(sent);
  return 0;
}

int receive_some(std::intptr_t socket, char* buffer, std::size_t size,
                 std::size_t& count) noexcept {
  const auto got = ::recv(static_cast<int>(socket), buffer, size, 0);
  if (got < 0) {
    return transfer_error();
  }
  count = static_cast<std::size_t>(got);
  return 0;
}

void close_socket(std::intptr_t socket) noexcept {
  static_cast<void>(::close(static_cast<int>(socket)));
}

void sleep_for(double seconds) noexcept {
  timespec interval{};
  interval.tv_sec = static_cast<time_t>(seconds);
  interval.tv_nsec = static_cast<long>((seconds - static_cast<double>(interval.tv_sec)) * 1e9);
  static_cast<void>(::nanosleep(&interval, nullptr));  // EINTR: the caller looks at the flag
}

}  // namespace sockets

}  // namespace lookangle::platform
