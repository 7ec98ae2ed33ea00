// Silent client connections found among the process's sockets by their local port and their
// TCP state, and shut.
#include "printer_app/client_watch.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <string>

#include "printer_app/device_socket.h"

namespace pixspool::printer_app {
namespace {

constexpr std::chrono::seconds kDefaultClientTimeout{30};
constexpr int kMaxClientTimeoutSeconds = 3600;

/// The local port of socket `fd`, or 0 when it is not an IP socket.
int LocalPort(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
  if (local.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
  return 0;
}

/// True when connection `fd` has been silent both ways for `limit_ms`, with nothing left to read
/// or to send.
bool Silent(int fd, unsigned limit_ms) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED)
    return false;
  if (info.tcpi_last_data_recv < limit_ms || info.tcpi_last_data_sent < limit_ms) return false;
  int unread = 0;
  // Bytes not read yet: the server is busy (a job streaming to a printer that waits), not waiting.
  if (ioctl(fd, FIONREAD, &unread) != 0 || unread != 0) return false;
  return UnsentBytes(fd) == 0;
}

}  // namespace

std::chrono::seconds ClientTimeout(platform::Environment& environment) {
  std::string text;
  if (!environment.Lookup("PIXSPOOL_CLIENT_TIMEOUT", text) || text.empty() || text.size() > 4)
    return kDefaultClientTimeout;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultClientTimeout;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds >= 1 && seconds <= kMaxClientTimeoutSeconds ? std::chrono::seconds(seconds)
                                                             : kDefaultClientTimeout;
}

int DropSilentClients(int server_port, std::chrono::milliseconds limit) {
  int dropped = 0;
  const auto limit_ms = static_cast<unsigned>(limit.count());
  ForEachSocket([&](int fd) {
    if (LocalPort(fd) != server_port || !Silent(fd, limit_ms)) return;
    shutdown(fd, SHUT_RDWR);
    ++dropped;
  });
  return dropped;
}

}  // namespace pixspool::printer_app
