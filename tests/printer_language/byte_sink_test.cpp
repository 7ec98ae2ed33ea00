// The memory sink: every byte kept in order, room made ahead so that writes do not allocate. The
// descriptor sink through a pipe, /dev/full and a closed descriptor.
#include "printer_language/byte_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace pixspool::testing {
namespace {

// Builds the string from the iterators rather than from a C string, so NUL bytes inside the stream
// are kept.
std::string Text(const printer_language::MemorySink& sink) {
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

TEST(MemorySinkTest, KeepsEveryByteInOrderAndNeverFails) {
  printer_language::MemorySink sink;
  printer_language::ByteSink& out = sink;
  const uint8_t prologue[] = {0x1b, 'P', 'q'};
  EXPECT_TRUE(out.Write(prologue, sizeof prologue).Ok());
  // A null pointer with size zero has to be accepted as a write of nothing; the comparison below
  // has no byte for it.
  EXPECT_TRUE(out.Write(nullptr, 0).Ok());
  const std::vector<uint8_t> zeros(100000, 0);  // NUL bytes are bytes too
  EXPECT_TRUE(out.Write(zeros.data(), zeros.size()).Ok());
  EXPECT_TRUE(out.Write(reinterpret_cast<const uint8_t*>("\x1b\\"), 2).Ok());
  EXPECT_EQ(Text(sink), "\x1bPq" + std::string(100000, '\0') + "\x1b\\");
  sink.Clear();
  EXPECT_TRUE(sink.Bytes().empty());
  // The sink stays usable after Clear: the next write starts from an empty store, so this one byte
  // is the whole content.
  EXPECT_TRUE(out.Write(prologue, 1).Ok());
  EXPECT_EQ(Text(sink), "\x1b");
}

TEST(MemorySinkTest, WritesWithinTheReservedRoomStayInPlace) {
  printer_language::MemorySink sink;
  sink.Reserve(4096);
  const uint8_t byte = '?';
  sink.Write(&byte, 1);
  // Taken after the first write, so it points at the buffer in use; growing that buffer would move
  // the bytes and change the address. The loop starts at 1 because one byte is already in: 1 +
  // 4095 = 4096.
  const uint8_t* first = sink.Bytes().data();
  for (int i = 1; i < 4096; ++i) sink.Write(&byte, 1);
  EXPECT_EQ(sink.Bytes().data(), first) << "no new allocation up to the reserved size";
  EXPECT_EQ(sink.Bytes().size(), 4096u);
}

// The bytes waiting in a pipe's read end.
int Waiting(int fd) {
  int count = -1;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

std::string Drained(int fd) {
  std::string text;
  char chunk[65536];
  // The write end stays open in this process, so reading an empty pipe would block instead of
  // reporting the end. Asking for the waiting count before each read avoids that.
  for (ssize_t n; Waiting(fd) > 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  return text;
}

TEST(DescriptorSinkTest, HoldsUntilFullOrFlushedAndKeepsTheOrder) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // The test writes 65536 + 1 + 70000 + 1 = 135538 bytes before it reads any, more than the usual
  // 64 KiB pipe holds.
  fcntl(pipe_ends[1], F_SETPIPE_SZ, 1 << 20);  // room for everything, so the test never waits
  auto sink = std::make_unique<printer_language::DescriptorSink>(pipe_ends[1]);
  ASSERT_TRUE(sink->Write(reinterpret_cast<const uint8_t*>("ab"), 2).Ok());
  EXPECT_EQ(Waiting(pipe_ends[0]), 0) << "held";
  // With the two bytes already held this makes 2 + 65534 = 65536, exactly the buffer's size.
  const std::vector<uint8_t> filler(65536 - 2, 'f');
  ASSERT_TRUE(sink->Write(filler.data(), filler.size()).Ok());
  EXPECT_EQ(Waiting(pipe_ends[0]), 0) << "exactly full is still held";
  ASSERT_TRUE(sink->Write(reinterpret_cast<const uint8_t*>("c"), 1).Ok());
  EXPECT_EQ(Waiting(pipe_ends[0]), 65536) << "the full buffer written before the byte";
  const std::vector<uint8_t> large(70000, 'L');  // larger than the buffer: written at once
  ASSERT_TRUE(sink->Write(large.data(), large.size()).Ok());
  // The held "c" counts too: it must go out ahead of the large write, or the order would be lost.
  EXPECT_EQ(Waiting(pipe_ends[0]), 65536 + 1 + 70000);
  ASSERT_TRUE(sink->Write(reinterpret_cast<const uint8_t*>("z"), 1).Ok());
  ASSERT_TRUE(sink->Flush().Ok());
  EXPECT_TRUE(sink->Flush().Ok()) << "nothing held";
  EXPECT_EQ(Drained(pipe_ends[0]),
            "ab" + std::string(filler.size(), 'f') + "c" + std::string(70000, 'L') + "z");
  // Attach drops what was held for the old descriptor.
  ASSERT_TRUE(sink->Write(reinterpret_cast<const uint8_t*>("lost"), 4).Ok());
  // The same descriptor is attached again, so the four bytes would turn up in this pipe if they
  // had been kept.
  sink->Attach(pipe_ends[1]);
  ASSERT_TRUE(sink->Flush().Ok());
  EXPECT_EQ(Waiting(pipe_ends[0]), 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST(DescriptorSinkTest, AFailedWriteCarriesItsErrorNumber) {
  // /dev/full opens like any device, but a write to it fails with ENOSPC, as on a full disk.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  auto sink = std::make_unique<printer_language::DescriptorSink>(full);
  ASSERT_TRUE(sink->Write(reinterpret_cast<const uint8_t*>("x"), 1).Ok()) << "held, not yet written";
  const platform::Status flushed = sink->Flush();
  EXPECT_EQ(flushed.error, ENOSPC);
  EXPECT_EQ(flushed.cause, std::strerror(ENOSPC));
  // Larger than the buffer, so Write itself reaches the device and returns the error without a
  // Flush.
  const std::vector<uint8_t> large(70000, 'L');
  EXPECT_EQ(sink->Write(large.data(), large.size()).error, ENOSPC);
  close(full);
  // The number was just closed and nothing has been opened since, so it names no open descriptor;
  // the sink accepts the byte and the error comes at Flush.
  printer_language::DescriptorSink closed(full);
  ASSERT_TRUE(closed.Write(reinterpret_cast<const uint8_t*>("x"), 1).Ok());
  EXPECT_EQ(closed.Flush().error, EBADF);
}

}  // namespace
}  // namespace pixspool::testing
