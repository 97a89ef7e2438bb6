#pragma once

// What the tests that start servers of their own on 127.0.0.1 share (POSIX).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

// A port on 127.0.0.1 that nothing listened on a moment ago: the system's
// choice, released for the test's own server to take; 0 when none was had.
inline int free_port() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) {
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool named = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  static_cast<void>(::close(probe));
  return named ? ntohs(address.sin_port) : 0;
}

}  // namespace loopback
