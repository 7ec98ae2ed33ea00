// The one write-all loop on real descriptors: a pipe that takes the buffer in pieces, a full
// device, a pipe with no reader, a closed descriptor.
#include "platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace pixspool::testing {
namespace {

TEST(WriteAllTest, APipeGetsTheWholeBufferInPieces) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const std::string data(1 << 20, 'x');  // many times what the pipe holds
  std::string got;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
  });
  EXPECT_EQ(0, platform::WriteAll(fds[1], data.data(), data.size()));
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(data.size(), got.size());
}

TEST(WriteAllTest, FailuresAreTheirErrorNumbers) {
  signal(SIGPIPE, SIG_IGN);  // as every program of the package does
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_LE(0, full);
  EXPECT_EQ(ENOSPC, platform::WriteAll(full, "abc", 3));
  close(full);

  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  close(fds[0]);
  EXPECT_EQ(EPIPE, platform::WriteAll(fds[1], "abc", 3));
  close(fds[1]);
  EXPECT_EQ(EBADF, platform::WriteAll(fds[1], "abc", 3));

  EXPECT_EQ(0, platform::WriteAll(fds[1], "", 0));  // nothing to write: nothing is tried
}

}  // namespace
}  // namespace pixspool::testing
