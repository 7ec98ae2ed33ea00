// Port sequences byte for byte, plane reads checked against the built-in pictures.
#include "rgo/graphics_option.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/emulated_option.h"
#include "picture/picture.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

using Access = RecordingPorts::Access;

Access Out(uint16_t port, uint8_t value) { return {true, port, value}; }
Access In(uint16_t port, uint8_t value) { return {false, port, value}; }

// The recording bus, made before the option that reads it.
struct RecordedBus {
  RecordingPorts ports_;
};

// The option's operations and registers over the recording bus, named in the tests as the
// program names them.
class GraphicsOptionTest : public ::testing::Test,
                           protected RecordedBus,
                           protected rgo::GraphicsOption {
 protected:
  GraphicsOptionTest() : rgo::GraphicsOption(ports_) {}
};

TEST_F(GraphicsOptionTest, DetectionLooksOnlyAtBit2OfPort08) {
  struct Case {
    uint8_t flags;
    bool present;
  } cases[] = {{0x04, false}, {0xFC, false}, {0xFF, false}, {0x00, true}, {0xFB, true}, {0xF8, true}};
  for (const Case& c : cases) {
    ports_.log.clear();
    ports_.Script(0x08, {c.flags});
    EXPECT_EQ(GraphicsOptionPresent(), c.present) << std::hex << int(c.flags);
    EXPECT_EQ(ports_.log, (std::vector<Access>{In(0x08, c.flags)}));
  }
}

TEST_F(GraphicsOptionTest, BitOperations) {
  uint8_t value = 0xA1;
  rgo::ClearBit(7, value);
  EXPECT_EQ(value, 0x21);
  value = 0xA0;
  rgo::SetBit(0, value);
  EXPECT_EQ(value, 0xA1);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(rgo::BitMask[b] ^ rgo::BitClearMask[b], 0xFF);
}

// The whole log of SetCursor with an idle controller: one status read per phase of the ready
// wait, its two 0Dh, then CURS and the three address bytes.
TEST_F(GraphicsOptionTest, SetCursorBytes) {
  struct Case {
    int16_t shift;
    uint16_t x, y;
    uint8_t low, high, dot;
  } cases[] = {
      {2, 0, 239, 0xC0, 0x3B, 0x00},
      {1, 0, 239, 0xE0, 0x1D, 0x00},
      {2, 8, 0, 0x00, 0x00, 0x80},
      {1, 8, 0, 0x00, 0x00, 0x80},
      {2, 776, 0, 0x30, 0x00, 0x80},
      {2, 799, 239, 0xF1, 0x3B, 0xF0},
      {1, 383, 239, 0xF7, 0x1D, 0xF0},
  };
  ports_.Default(0x56, 0x04);
  for (const Case& c : cases) {
    ports_.log.clear();
    SetCursor(c.x, c.y, c.shift);
    std::vector<Access> expected = {In(0x56, 0x04),    Out(0x57, 0x0D), In(0x56, 0x04),
                                    Out(0x57, 0x0D),   In(0x56, 0x04),  Out(0x57, 0x49),
                                    Out(0x56, c.low),  Out(0x56, c.high), Out(0x56, c.dot)};
    EXPECT_EQ(ports_.log, expected) << "x " << c.x << " y " << c.y << " shift " << c.shift;
    EXPECT_EQ(CursorWordAddress, c.low | c.high << 8);
    EXPECT_EQ(CursorDotByte, c.dot);
  }
}

TEST_F(GraphicsOptionTest, ReadyWaitGivesUpOnAStuckController) {
  ports_.Default(0x56, 0x02);  // FIFO full, never empty
  WaitControllerReady();
  std::vector<int> reads_between_writes;
  int reads = 0;
  for (const Access& a : ports_.log) {
    if (a.out) {
      EXPECT_EQ(a, Out(0x57, 0x0D));
      reads_between_writes.push_back(reads);
      reads = 0;
    } else {
      EXPECT_EQ(a.port, 0x56);
      ++reads;
    }
  }
  reads_between_writes.push_back(reads);
  EXPECT_EQ(reads_between_writes, (std::vector<int>{32767, 1 + 32767, 32767}));
  EXPECT_EQ(StatusByte, 0x02);
}

// Where the status reads fall among the writes of a register write: the select byte, the reads
// of the sync wait (while sync is still on from before, then while it is off), and the value
// only once a read has shown sync come on. Only bit 5 counts.
TEST_F(GraphicsOptionTest, RegisterValueGoesOutAtTheStartOfVerticalSync) {
  struct Case {
    const char* what;
    void (rgo::GraphicsOption::*write)();
    uint8_t select, value;
    std::vector<uint8_t> statuses;  // what the wait reads, in order, to its last read
  } cases[] = {
      {"sync on at first",
       &rgo::GraphicsOption::WriteRegisterBF,
       0xBF,
       0xA1,
       {0x24, 0x25, 0x04, 0x01, 0x24}},
      {"sync off at first", &rgo::GraphicsOption::WriteRegisterEF, 0xEF, 0x0F, {0x04, 0x06, 0x24}},
      {"sync on for one read",
       &rgo::GraphicsOption::WriteRegisterEF,
       0xEF,
       0x0F,
       {0x26, 0x02, 0x21}},
      {"sync off for one read", &rgo::GraphicsOption::WriteRegisterBF, 0xBF, 0x21, {0x04, 0x20}},
  };
  for (const Case& c : cases) {
    ports_ = RecordingPorts();  // unscripted: a read too many fails
    for (uint8_t s : c.statuses) ports_.Script(0x56, {s});
    RegisterEFValue = RegisterBFValue = c.value;
    (this->*c.write)();
    std::vector<Access> expected = {Out(0x53, c.select)};
    for (uint8_t s : c.statuses) expected.push_back(In(0x56, s));
    expected.push_back(Out(0x51, c.value));
    EXPECT_EQ(ports_.log, expected) << c.what;
    EXPECT_EQ(StatusByte, c.statuses.back()) << c.what;
  }
}

// Each phase of the ready wait against the status it reads: phase 1 and 2 wait only while the
// FIFO is full (00h, neither full nor empty, ends them), phase 3 until it is empty.
TEST_F(GraphicsOptionTest, ReadyWaitPhasesEndOnTheirOwnBits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> phase1, phase2, phase3;  // the reads of each phase
  } cases[] = {
      {"idle", {0x04}, {0x04}, {0x04}},
      {"entries waiting, not full", {0x00}, {0x00}, {0x00, 0x00, 0x04}},
      {"full, then draining", {0x02, 0x02, 0x00}, {0x02, 0x00}, {0x02, 0x00, 0x04}},
      {"other bits do not count", {0x23, 0x21}, {0x2B, 0x28}, {0x21, 0x25}},
  };
  for (const Case& c : cases) {
    ports_ = RecordingPorts();
    std::vector<Access> expected;
    for (const auto* phase : {&c.phase1, &c.phase2, &c.phase3}) {
      for (uint8_t s : *phase) {
        ports_.Script(0x56, {s});
        expected.push_back(In(0x56, s));
      }
      if (phase != &c.phase3) expected.push_back(Out(0x57, 0x0D));
    }
    ports_.Default(0x56, 0x04);  // reads past the expected ones show in the log
    WaitControllerReady();
    EXPECT_EQ(ports_.log, expected) << c.what;
  }
}

TEST_F(GraphicsOptionTest, PlaneReadOfPlane2AtMediumResolution) {

  // Status answers in the order the sequence reads them: vertical sync (clear, then set), the
  // three ready phases, the second sync, the ready phases again, then data ready every other read.
  ports_.Script(0x56, {0x04, 0x24, 0x04, 0x04, 0x04, 0x04, 0x24, 0x04, 0x04, 0x04});
  std::vector<uint8_t> data;
  for (int k = 0; k < 48; ++k) {
    ports_.Script(0x56, {0x04, 0x05});
    data.push_back(static_cast<uint8_t>(3 * k + 1));
    ports_.Script(0x57, {data.back()});
  }
  std::vector<uint8_t> read(48);
  ReadPlaneBytes(1, 2, 0, 6, 0x02, 0xA0, 24, read);

  std::vector<Access> expected_writes = {
      Out(0x53, 0xBF), Out(0x51, 0x68), Out(0x57, 0x0D), Out(0x57, 0x0D), Out(0x57, 0x49),
      Out(0x56, 0xC0), Out(0x56, 0x00), Out(0x56, 0x00), Out(0x53, 0xEF), Out(0x51, 0x0F),
      Out(0x57, 0x4A), Out(0x56, 0xFF), Out(0x56, 0xFF), Out(0x57, 0x4C), Out(0x56, 0x02),
      Out(0x56, 0x18), Out(0x56, 0x00), Out(0x57, 0x0D), Out(0x57, 0x0D), Out(0x57, 0xA0)};
  EXPECT_EQ(ports_.Writes(), expected_writes);
  EXPECT_EQ(read, data);
  EXPECT_EQ(RegisterBFValue, 0x68);
  EXPECT_EQ(RegisterEFValue, 0x0F);

  // Every data byte is taken right after a status read that showed data ready.
  int data_reads = 0;
  for (size_t i = 0; i < ports_.log.size(); ++i) {
    if (ports_.log[i].out || ports_.log[i].port != 0x57) continue;
    ++data_reads;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(ports_.log[i - 1], In(0x56, 0x05));
  }
  EXPECT_EQ(data_reads, 48);
}

TEST_F(GraphicsOptionTest, PlaneReadRegisterValues) {
  struct Case {
    int16_t shift;
    uint8_t plane, value;
  } cases[] = {{2, 0, 0x61}, {2, 1, 0x65}, {1, 0, 0x60}, {1, 1, 0x64}, {1, 2, 0x68}, {1, 3, 0x6C}};
  for (const Case& c : cases) {
    board::EmulatedGraphicsOption option;
    picture::Picture* picture = new picture::Picture;
    picture::BuiltInHighPicture(*picture);
    option.Load(*picture);
    delete picture;
    rgo::GraphicsOption emulated(option);
    std::vector<uint8_t> read(1);
    emulated.ReadPlaneBytes(c.shift, c.plane, 0, 0, 0x02, 0xB0, 1, read);
    EXPECT_EQ(emulated.RegisterBFValue, c.value);
    EXPECT_EQ(option.ModeRegister(), c.value);
  }
}

// ---- Against the emulated option ----------------------------------------------------------

// The byte the program should get for `plane`, word `word` of scan line `y`, low or high half,
// worked out from the picture's pixels: the half's first pixel is its bit 7.
uint8_t ExpectedByte(const picture::Picture& p, int plane, int word, int y, bool high_half) {
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i) {
    int x = word * 16 + (high_half ? 8 : 0) + i;
    if (x < p.width && y < p.height && ((p.colour[y][x] >> plane) & 1)) byte |= 0x80 >> i;
  }
  return byte;
}

struct ReadCase {
  bool high;
  uint8_t direction, command;
  uint16_t x, y;
  uint8_t read_count;
  int n;
};

class EmulatedReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EmulatedReadTest, BytesMatchThePicture) {
  const ReadCase& c = GetParam();
  auto picture = picture::BuiltInPicture(c.high);
  board::EmulatedGraphicsOption option;
  option.Load(*picture);
  rgo::GraphicsOption emulated(option);

  for (int plane = 0; plane < (c.high ? 2 : 4); ++plane) {
    std::vector<uint8_t> read(c.n);
    emulated.ReadPlaneBytes(c.high ? 2 : 1, static_cast<uint8_t>(plane), c.x, c.y, c.direction, c.command,
                   c.read_count, read);
    ASSERT_EQ(read.size(), static_cast<size_t>(c.n));
    std::vector<uint8_t> expected;
    int word = c.x / 16, y = c.y;
    while (static_cast<int>(expected.size()) < c.n) {
      if (c.command != 0xB8) expected.push_back(ExpectedByte(*picture, plane, word, y, false));
      if (c.command != 0xB0) expected.push_back(ExpectedByte(*picture, plane, word, y, true));
      if (c.direction == 0x02) ++word;
      else ++y;
    }
    expected.resize(c.n);
    EXPECT_EQ(read, expected) << "plane " << plane;
  }
  EXPECT_EQ(option.UnknownCommands(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, EmulatedReadTest,
    ::testing::Values(
        // Along scan lines, as the small scan reads them.
        ReadCase{true, 0x02, 0xA0, 0, 0, 50, 100}, ReadCase{true, 0x02, 0xA0, 0, 6, 50, 100},
        ReadCase{true, 0x02, 0xA0, 0, 239, 50, 100}, ReadCase{true, 0x02, 0xB0, 0, 40, 50, 50},
        ReadCase{true, 0x02, 0xB8, 0, 40, 50, 50}, ReadCase{true, 0x02, 0xA0, 400, 120, 25, 50},
        ReadCase{false, 0x02, 0xA0, 0, 0, 24, 48}, ReadCase{false, 0x02, 0xA0, 0, 100, 24, 48},
        ReadCase{false, 0x02, 0xB0, 0, 239, 24, 24}, ReadCase{false, 0x02, 0xB8, 0, 60, 24, 24},
        // Down word columns, as the large scan reads them.
        ReadCase{true, 0x00, 0xB0, 0, 0, 240, 240}, ReadCase{true, 0x00, 0xB8, 0, 0, 240, 240},
        ReadCase{true, 0x00, 0xB0, 784, 0, 240, 240}, ReadCase{true, 0x00, 0xB8, 400, 0, 240, 240},
        ReadCase{true, 0x00, 0xA0, 96, 0, 240, 240}, ReadCase{false, 0x00, 0xB0, 0, 0, 240, 240},
        ReadCase{false, 0x00, 0xB8, 368, 0, 240, 240}, ReadCase{false, 0x00, 0xA0, 160, 0, 240, 240}));

}  // namespace
}  // namespace pixspool::testing
