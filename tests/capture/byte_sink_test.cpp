// The memory sink: every byte kept in order, room made ahead so that writes do not allocate.
#include "capture/byte_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pixspool::testing {
namespace {

// Checks that the memory sink returns exactly the bytes written, through the ByteSink interface
// and directly, and that reserved room keeps its buffer in place. This helper copies by iterators,
// so NUL bytes survive.
std::string Text(const MemorySink& sink) { return std::string(sink.Bytes().begin(), sink.Bytes().end()); }

TEST(MemorySinkTest, KeepsEveryByteInOrderAndNeverFails) {
  MemorySink sink;
  ByteSink& out = sink;
  const uint8_t prologue[] = {0x1b, 'P', 'q'};
  EXPECT_TRUE(out.Write(prologue, sizeof prologue).Ok());
  EXPECT_TRUE(out.Write(nullptr, 0).Ok());
  const std::vector<uint8_t> zeros(100000, 0);  // NUL bytes are bytes too
  EXPECT_TRUE(out.Write(zeros.data(), zeros.size()).Ok());
  // The count of 2 leaves out the literal's closing NUL.
  EXPECT_TRUE(out.Write(reinterpret_cast<const uint8_t*>("\x1b\\"), 2).Ok());
  EXPECT_EQ(Text(sink), "\x1bPq" + std::string(100000, '\0') + "\x1b\\");
  // Clearing must leave the sink usable: the next byte stands alone.
  sink.Clear();
  EXPECT_TRUE(sink.Bytes().empty());
  EXPECT_TRUE(out.Write(prologue, 1).Ok());
  EXPECT_EQ(Text(sink), "\x1b");
}

TEST(MemorySinkTest, WritesWithinTheReservedRoomStayInPlace) {
  MemorySink sink;
  sink.Reserve(4096);
  const uint8_t byte = '?';
  sink.Write(&byte, 1);
  const uint8_t* first = sink.Bytes().data();
  // Starts at 1 because one byte is already in, so the total exactly fills the 4096 reserved.
  for (int i = 1; i < 4096; ++i) sink.Write(&byte, 1);
  EXPECT_EQ(sink.Bytes().data(), first) << "no new allocation up to the reserved size";
  EXPECT_EQ(sink.Bytes().size(), 4096u);
}

}  // namespace
}  // namespace pixspool::testing
