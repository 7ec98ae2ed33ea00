// Clients silent in the middle of a request: the time limit read from the environment, and the
// built server closing half-sent requests once it has passed while it still answers others.
#include "printer_app/client_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/fakes.h"
#include "support/loopback_port.h"
#include "support/printer_app_server.h"

namespace pixspool::printer_app {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(ClientWatchTest, TheTimeLimitComesFromTheEnvironmentWithinItsRange) {
  const struct {
    const char* value;  // nullptr: unset
    long seconds;
  } kCases[] = {{nullptr, 30}, {"", 30},   {"5", 5},     {"3600", 3600}, {"3601", 30},
                {"0", 30},     {"-2", 30}, {"7s", 30},   {"99999", 30},  {"1", 1}};
  for (const auto& c : kCases) {
    testing::FakeEnvironment environment;
    if (c.value != nullptr) environment.Set("PIXSPOOL_CLIENT_TIMEOUT", c.value);
    EXPECT_EQ(ClientTimeout(environment).count(), c.seconds) << (c.value ? c.value : "unset");
  }
}

/// A connection to the server on loopback that has sent `bytes`; -1 when it could not connect.
int SendHalf(int port, const std::string& bytes) {
  const int fd = testing::ConnectTo("127.0.0.1", port);
  if (fd >= 0 &&
      send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

/// True when the server has closed connection `fd`: its end of stream (or a reset) read, any
/// answer before it skipped.
bool ClosedByServer(int fd) {
  char chunk[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n <= 0) return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

TEST(ClientWatchTest, HalfSentRequestsAreClosedOnceTheirTimeHasPassed) {
  testing::PrinterAppServer app({"PIXSPOOL_CLIENT_TIMEOUT=2"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  ASSERT_EQ(app.AddPrinter("p", "la50", "file:///dev/null"), "");
  const std::string head = "POST /ipp/print/p HTTP/1.1\r\nHost: localhost:" +
                           std::to_string(app.Port()) + "\r\n";
  const std::vector<std::string> halves = {
      "POST /ipp/pri",                                   // the request line cut
      head,                                              // the header lines cut
      head + "Content-Type: application/ipp\r\nContent-Length: 4000\r\n\r\n\x02\x00\x00\x02",
      "GET / HTTP/1.1\r\nHost: localhost\r\n",           // a web page's request cut
  };
  const auto start = steady_clock::now();
  std::vector<int> connections;
  for (const std::string& half : halves) {
    connections.push_back(SendHalf(app.Port(), half));
    ASSERT_GE(connections.back(), 0);
  }
  std::vector<long> closed_ms(connections.size(), -1);
  const auto deadline = start + std::chrono::seconds(20);
  size_t open = connections.size();
  while (open > 0 && steady_clock::now() < deadline) {
    for (size_t i = 0; i < connections.size(); ++i) {
      if (closed_ms[i] >= 0 || !ClosedByServer(connections[i])) continue;
      closed_ms[i] = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
      --open;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  for (size_t i = 0; i < connections.size(); ++i) {
    close(connections[i]);
    std::printf("half-sent request %zu closed after %ld ms\n", i, closed_ms[i]);
    EXPECT_GE(closed_ms[i], 1900) << "request " << i << " closed before its time";
    EXPECT_LT(closed_ms[i], 5000) << "request " << i << " (-1: never closed)";
  }
  // The server answers whole requests still.
  std::string out;
  EXPECT_EQ(app.Ipptool("p", "get-printer-attributes.test", &out), 0) << out;
}

}  // namespace
}  // namespace pixspool::printer_app
