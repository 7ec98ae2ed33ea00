// The printer's socket found by its peer address in /proc/self/fd; its unsent bytes and hang-up.
#include "printer_app/device_socket.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pixspool::printer_app {
namespace {

/// The raw socket port printers listen on when the URI names none.
constexpr const char* kDefaultSocketPort = "9100";

/// True when `peer` is one of the addresses in `addresses`.
bool SamePeer(const sockaddr_storage& peer, const addrinfo* addresses) {
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    if (a->ai_family != peer.ss_family) continue;
    if (peer.ss_family == AF_INET) {
      const auto* p = reinterpret_cast<const sockaddr_in*>(&peer);
      const auto* q = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      // Both ports are in network byte order, so they compare without conversion.
      if (p->sin_port == q->sin_port && p->sin_addr.s_addr == q->sin_addr.s_addr) return true;
    } else if (peer.ss_family == AF_INET6) {
      const auto* p = reinterpret_cast<const sockaddr_in6*>(&peer);
      const auto* q = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      if (p->sin6_port == q->sin6_port &&
          std::memcmp(&p->sin6_addr, &q->sin6_addr, sizeof p->sin6_addr) == 0)
        return true;
    }
  }
  return false;
}

}  // namespace

int FindPrinterSocket(const std::string& device_uri) {
  const std::string scheme = "socket://";
  if (device_uri.compare(0, scheme.size(), scheme) != 0) return -1;
  std::string host = device_uri.substr(scheme.size());
  // Drops a path or query: "printer:9101/x?y" leaves "printer:9101".
  host = host.substr(0, host.find_first_of("/?"));
  std::string port = kDefaultSocketPort;
  if (!host.empty() && host[0] == '[') {  // [IPv6]:port
    const size_t close = host.find(']');
    if (close == std::string::npos) return -1;
    // For "[::1]:9101" close is 4, so the port is read from index 6 and the host becomes the 3
    // characters from index 1, "::1". The port must be taken first, because the next step
    // overwrites host.
    if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
    host = host.substr(1, close - 1);
  } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  addrinfo hints{};
  // Without a socket type, getaddrinfo would list an address once for each type it supports.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) return -1;
  int found = -1;
  int matches = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(fds)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      // Skips "." and "..", which are not numbers, and the descriptor that opendir itself opened
      // for this listing.
      if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) continue;
      struct stat info;
      if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      // Fails for listening and unconnected sockets, which have no peer, so they are passed over.
      if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        continue;
      if (SamePeer(peer, addresses)) {
        found = static_cast<int>(fd);
        ++matches;
      }
    }
    closedir(fds);
  }
  freeaddrinfo(addresses);
  // Two connections to the same address and port cannot be told apart here, so the caller gets -1
  // rather than whichever was listed last.
  return matches == 1 ? found : -1;
}

int UnsentBytes(int fd) {
  int unsent = 0;
  return ioctl(fd, SIOCOUTQ, &unsent) == 0 ? unsent : -1;
}

bool PrinterHungUp(int fd) {
  // POLLRDHUP has to be asked for, while POLLHUP and POLLERR are reported unasked. The zero
  // timeout makes this a look at the present state that never waits.
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace pixspool::printer_app

namespace pixspool::printer_app {

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call returns 0 unless a new error has come. When
  // getsockopt itself fails, its own errno is returned instead.
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

}  // namespace pixspool::printer_app
