// The printer's socket found among the process's descriptors by its peer's address; what it has
// not yet had acknowledged, and the printer hanging up.
#include "printer_app/device_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/loopback_port.h"

namespace pixspool::printer_app {
namespace {

/// A listening socket on loopback, and connections to it, closed at the end.
class Loopback {
 public:
  Loopback() { EXPECT_GE(listener_ = testing::ListenOnLoopback(4, port_), 0); }
  ~Loopback() {
    for (int fd : fds_) close(fd);
    close(listener_);
  }
  std::string Uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  /// A connection; its client end.
  int Connect() {
    const int fd = testing::ConnectTo("127.0.0.1", port_);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  /// The printer's end of the last connection.
  int Accept() {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    fds_.push_back(fd);
    return fd;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fds_;
};

TEST(DeviceSocketTest, TheOneConnectionToThePrintersAddressIsFound) {
  Loopback printer;
  EXPECT_EQ(FindPrinterSocket(printer.Uri()), -1) << "none open";
  const int fd = printer.Connect();
  EXPECT_EQ(FindPrinterSocket(printer.Uri()), fd);
  EXPECT_EQ(FindPrinterSocket(printer.Uri() + "/?contimeout=30"), fd) << "options after the port";
  printer.Connect();
  EXPECT_EQ(FindPrinterSocket(printer.Uri()), -1) << "two: which one is the job's is unknown";
}

TEST(DeviceSocketTest, OtherDevicesHaveNoSocket) {
  for (const char* uri : {"usb://EPSON/FX-80", "file:///dev/null", "serial:///dev/ttyS0",
                          "socket://no-such-host.invalid:9100", "socket://"})
    EXPECT_EQ(FindPrinterSocket(uri), -1) << uri;
}

TEST(DeviceSocketTest, UnsentBytesAndAHangUpAreSeen) {
  Loopback printer;
  const int fd = printer.Connect();
  const int far = printer.Accept();
  EXPECT_EQ(UnsentBytes(fd), 0);
  EXPECT_FALSE(PrinterHungUp(fd));
  ASSERT_EQ(write(fd, "abc", 3), 3);
  char got[3];
  ASSERT_EQ(read(far, got, sizeof got), 3);
  shutdown(far, SHUT_WR);  // the printer closes its side
  for (int i = 0; i < 1000 && !PrinterHungUp(fd); ++i) usleep(1000);
  EXPECT_TRUE(PrinterHungUp(fd));
  EXPECT_EQ(SocketError(fd), 0);
}

}  // namespace
}  // namespace pixspool::printer_app
