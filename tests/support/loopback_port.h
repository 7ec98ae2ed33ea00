#pragma once
// Loopback ports for the services tests start: a listener on a port of the kernel's choice, a
// port nothing listens on for a server that binds its own, and a client's exchange with one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace pixspool::testing {

/// A TCP socket listening on 127.0.0.1 at a free port of the kernel's choice, with `backlog`
/// and, when not 0, a receive buffer of `receive_buffer` bytes; the port in `port`. -1 (errno
/// set) when it cannot be made.
inline int ListenOnLoopback(int backlog, int& port, int receive_buffer = 0) {
  port = 0;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (receive_buffer != 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

/// A TCP port on the loopback addresses that nothing listens on now (both 127.0.0.1 and ::1,
/// where the machine has it); 0 when none was found.
inline int FreeLoopbackPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int port = 0;
    const int fd = ListenOnLoopback(1, port);
    if (fd >= 0) close(fd);
    if (port == 0) continue;
    const int fd6 = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = htons(static_cast<uint16_t>(port));
    const bool free6 = fd6 < 0 ||
                       bind(fd6, reinterpret_cast<sockaddr*>(&address6), sizeof address6) == 0 ||
                       errno == EADDRNOTAVAIL;
    if (fd6 >= 0) close(fd6);
    if (free6) return port;
  }
  return 0;
}

/// A TCP socket connected to IPv4 `host`:`port` (a dotted address), or -1.
inline int ConnectTo(const std::string& host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/// Sends `request` to IPv4 `host`:`port` and reads the answer until the server closes (at most
/// 10 s between pieces): the whole answer, "" when nothing answers there.
inline std::string Exchange(const std::string& host, int port, const std::string& request) {
  const int fd = ConnectTo(host, port);
  if (fd < 0) return "";
  std::string response;
  (void)!write(fd, request.data(), request.size());
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char chunk[8192];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) response.append(chunk, static_cast<size_t>(n));
  close(fd);
  return response;
}

}  // namespace pixspool::testing
