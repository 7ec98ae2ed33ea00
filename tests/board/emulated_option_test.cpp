#include "board/emulated_option.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/ports.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"

namespace pixspool::board {
namespace {

constexpr uint8_t kDataReady = 0x01, kFifoFull = 0x02, kFifoEmpty = 0x04, kVerticalSync = 0x20;

// A picture in which nearly every word of both planes differs from its neighbours.
std::unique_ptr<picture::Picture> NoisyHighPicture() {
  auto p = std::make_unique<picture::Picture>();
  picture::BuiltInHighPicture(*p);
  uint32_t seed = 12345;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      seed = seed * 1103515245u + 12345u;
      p->colour[y][x] = static_cast<uint8_t>((seed >> 16) & 3);
    }
  return p;
}

// Drives the option through its ports directly, as the controller's data sheet describes.
class EmulatedOptionTest : public ::testing::Test {
 public:
  void SetUp() override {
    picture_ = NoisyHighPicture();
    option_.Load(*picture_);
  }
  void Register(uint8_t select, uint8_t value) {
    option_.Out(0x53, select);
    option_.Out(0x51, value);
  }
  void Command(uint8_t command, std::initializer_list<uint8_t> parameters = {}) {
    option_.Out(0x57, command);
    for (uint8_t p : parameters) option_.Out(0x56, p);
  }
  void Cursor(uint32_t address) {
    Command(0x49, {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                   static_cast<uint8_t>((address >> 16) & 3)});
  }
  void Figure(uint8_t direction, uint16_t count) {
    Command(0x4C, {direction, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
  }
  uint8_t Status() { return option_.In(0x56); }
  std::vector<uint8_t> Take(int n) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) bytes.push_back(option_.In(0x57));
    return bytes;
  }
  // Plane `plane`'s word at (folded) address `a` of the high-resolution layout, from the pixels.
  uint16_t PictureWord(int plane, uint32_t a) const {
    a &= 0x3FFF;
    int y = static_cast<int>(a / 64), w = static_cast<int>(a % 64);
    uint16_t word = 0;
    if (y >= 240 || w >= 50) return 0;
    for (int i = 0; i < 16; ++i)
      if ((picture_->colour[y][w * 16 + i] >> plane) & 1)
        word |= static_cast<uint16_t>(i < 8 ? 0x80 >> i : 0x8000 >> (i - 8));
    return word;
  }

  std::unique_ptr<picture::Picture> picture_;
  EmulatedGraphicsOption option_;
};

TEST(EmulatedOptionFitting, NotFittedUntilLoaded) {
  EmulatedGraphicsOption option;
  EXPECT_FALSE(option.Fitted());
  EXPECT_EQ(option.In(0x08) & 0x04, 0x04);
  EXPECT_EQ(option.In(0x56), 0xFF);  // nothing answers
  auto picture = std::make_unique<picture::Picture>();
  picture::BuiltInMediumPicture(*picture);
  option.Load(*picture);
  EXPECT_TRUE(option.Fitted());
  EXPECT_EQ(option.In(0x08), 0xF8);
}

TEST_F(EmulatedOptionTest, PixelColourGivesBackThePicture) {
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(option_.PixelColour(x, y), picture_->colour[y][x]);
  auto medium = std::make_unique<picture::Picture>();
  picture::BuiltInMediumPicture(*medium);
  option_.Load(*medium);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 384; ++x) ASSERT_EQ(option_.PixelColour(x, y), medium->colour[y][x]);
}

TEST(EmulatedOptionLoad, NarrowPicturesAndColoursBeyondThePlanes) {
  // Widths that end inside a word leave the rest of the word blank; colour bits above the planes
  // of the resolution are not stored.
  struct Case {
    bool high;
    int width;
  } cases[] = {{true, 800}, {true, 797}, {true, 8}, {false, 384}, {false, 390}, {false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto picture = std::make_unique<picture::Picture>();
    picture->high_resolution = c.high;
    picture->width = c.width;
    uint32_t seed = 99;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x) {
        seed = seed * 1103515245u + 12345u;
        picture->colour[y][x] = static_cast<uint8_t>(seed >> 16);
      }
    EmulatedGraphicsOption option;
    option.Load(*picture);
    const int mask = c.high ? 3 : 15;
    const int row_pixels = c.high ? 1024 : 512;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < row_pixels; ++x)
        ASSERT_EQ(option.PixelColour(x, y), x < c.width ? picture->colour[y][x] & mask : 0)
            << x << "," << y;
  }
}

// What sets and what clears each status bit. `before` runs first; the status is then read
// twice: `first` and `second` are the expected states of `bit` in the two reads.
struct StatusCase {
  const char* what;
  uint8_t bit;
  std::function<void(EmulatedOptionTest&)> before;
  bool first, second;
};

class StatusBitTest : public EmulatedOptionTest,
                      public ::testing::WithParamInterface<StatusCase> {};

void Idle(EmulatedOptionTest&) {}

TEST_P(StatusBitTest, SetAndCleared) {
  const StatusCase& c = GetParam();
  Status();  // settle
  Status();
  c.before(*this);
  EXPECT_EQ((Status() & c.bit) != 0, c.first) << c.what;
  EXPECT_EQ((Status() & c.bit) != 0, c.second) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bits, StatusBitTest,
    ::testing::Values(
        StatusCase{"data ready: clear when idle", kDataReady, Idle, false, false},
        StatusCase{"data ready: set by RDAT with words to read", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Cursor(0);
                     s.Figure(2, 2);
                     s.Command(0xA0);
                   },
                   true, true},
        StatusCase{"data ready: set until the last byte is taken", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 2);
                     s.Command(0xA0);
                     s.Take(3);
                   },
                   true, true},
        StatusCase{"data ready: cleared by the last byte", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 2);
                     s.Command(0xA0);
                     s.Take(4);
                   },
                   false, false},
        StatusCase{"data ready: B0h gives one byte a word", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(0, 2);
                     s.Command(0xB0);
                     s.Take(2);
                   },
                   false, false},
        StatusCase{"data ready: cleared by a new command", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 50);
                     s.Command(0xA0);
                     s.Take(1);
                     s.Command(0x0D);
                   },
                   false, false},
        StatusCase{"data ready: not set by RDAT with a count of 0", kDataReady,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 0);
                     s.Command(0xA0);
                   },
                   false, false},
        StatusCase{"FIFO full: clear when idle", kFifoFull, Idle, false, false},
        StatusCase{"FIFO full: clear after 15 bytes", kFifoFull,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     for (int i = 0; i < 15; ++i) s.option_.Out(0x56, 0);
                   },
                   false, false},
        StatusCase{"FIFO full: set by 16 bytes, cleared by the next status read", kFifoFull,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Command(0x4A);
                     for (int i = 0; i < 15; ++i) s.option_.Out(0x56, 0xFF);
                   },
                   true, false},
        StatusCase{"FIFO empty: set when idle", kFifoEmpty, Idle, true, true},
        StatusCase{"FIFO empty: cleared by a command, set at the next read", kFifoEmpty,
                   [](EmulatedOptionTest& t) { t.Command(0x0D); },
                   false, true},
        StatusCase{"FIFO empty: cleared by a parameter byte", kFifoEmpty,
                   [](EmulatedOptionTest& t) { t.option_.Out(0x56, 1); },
                   false, true},
        StatusCase{"FIFO empty: clear while read bytes remain", kFifoEmpty,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 1);
                     s.Command(0xB8);
                     s.Status();
                   },
                   false, false},
        StatusCase{"FIFO empty: set again after the last read byte", kFifoEmpty,
                   [](EmulatedOptionTest& t) {
                     auto& s = t;
                     s.Figure(2, 1);
                     s.Command(0xB8);
                     s.Status();
                     s.Take(1);
                   },
                   true, true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return "Case" + std::to_string(info.index); });

// A bus that counts status reads and passes everything on to the option.
class CountingBus : public PortBus {
 public:
  explicit CountingBus(PortBus& inner) : inner_(inner) {}
  uint8_t In(uint16_t port) override {
    if (port == 0x56) ++status_reads;
    return inner_.In(port);
  }
  void Out(uint16_t port, uint8_t value) override { inner_.Out(port, value); }
  long status_reads = 0;

 private:
  PortBus& inner_;
};

TEST_F(EmulatedOptionTest, VerticalSyncComesAndGoesWithinAFewReads) {
  CountingBus bus(option_);
  rgo::GraphicsOption rgo(bus);
  for (int i = 0; i < 50; ++i) {
    long before = bus.status_reads;
    rgo.WaitVerticalSync();
    EXPECT_LE(bus.status_reads - before, 5);
    EXPECT_NE(rgo.StatusByte & kVerticalSync, 0);
  }
  // Both states show within any four consecutive reads.
  for (int i = 0; i < 20; ++i) {
    uint8_t seen = 0, unseen = 0;
    for (int r = 0; r < 4; ++r) {
      uint8_t s = option_.In(0x56);
      seen |= s;
      unseen |= static_cast<uint8_t>(~s);
    }
    EXPECT_TRUE(seen & unseen & kVerticalSync);
  }
  // An idle controller: one read for each phase, and one more to see the FIFO empty again
  // after the wait's own second 0Dh.
  rgo.WaitControllerReady();
  long before = bus.status_reads;
  rgo.WaitControllerReady();
  EXPECT_EQ(bus.status_reads - before, 4);
}

// Each read starts at an address, steps in a direction and wraps; the expected words come
// from the picture at the folded addresses.
TEST_F(EmulatedOptionTest, AddressStepsPitchAndWrap) {
  struct Case {
    uint8_t mode;  // mode register: bit 0 picks the pitch, bits 2-3 the plane
    uint32_t start;
    uint8_t direction;
    std::vector<uint32_t> addresses;
  } cases[] = {
      {0x61, 0, 0, {0, 64, 128}},                       // high: 64 words a line
      {0x60, 0, 0, {0, 32, 64}},                        // medium: 32
      {0x61, 100, 2, {100, 101, 102}},
      {0x65, 65, 1, {65, 130, 195}},                    // plane 1, +pitch+1
      {0x61, 130, 5, {130, 65, 0, 0x3FFBF}},            // -pitch-1 below 0 wraps at 18 bits
      {0x61, 3, 6, {3, 2, 1, 0, 0x3FFFF}},
      {0x61, 0x3FFFF, 2, {0x3FFFF, 0, 1}},
      {0x61, 239 * 64, 0, {239 * 64, 240 * 64, 241 * 64}},  // past the last line: empty words
      {0x61, 0x4000 + 70, 2, {70, 71}},                 // 16K words a plane at high resolution
      {0x60, 0x2000 + 3, 2, {3, 4}},                    // 8K at medium
      {0x61, 200, 3, {200, 137, 74}},                   // -pitch+1
      {0x61, 200, 4, {200, 136}},
      {0x61, 200, 7, {200, 263}},                       // +pitch-1
  };
  for (const Case& c : cases) {
    Register(0xBF, c.mode);
    int plane = (c.mode >> 2) & 1;
    uint32_t fold = (c.mode & 1) ? 0x3FFF : 0x1FFF;
    Cursor(c.start);
    Figure(c.direction, static_cast<uint16_t>(c.addresses.size()));
    Command(0xA0);
    std::vector<uint8_t> expected;
    for (uint32_t a : c.addresses) {
      uint16_t w = PictureWord(plane, a & fold);
      expected.push_back(static_cast<uint8_t>(w));
      expected.push_back(static_cast<uint8_t>(w >> 8));
    }
    EXPECT_EQ(Take(static_cast<int>(expected.size())), expected)
        << "start " << c.start << " direction " << int(c.direction);
    EXPECT_EQ(Status() & kDataReady, 0);
  }
}

TEST_F(EmulatedOptionTest, NewCommandWhileReadBytesRemain) {
  Register(0xBF, 0x61);
  Cursor(10);
  Figure(2, 50);
  Command(0xA0);
  EXPECT_EQ(Take(3), (std::vector<uint8_t>{static_cast<uint8_t>(PictureWord(0, 10)),
                                           static_cast<uint8_t>(PictureWord(0, 10) >> 8),
                                           static_cast<uint8_t>(PictureWord(0, 11))}));
  Cursor(640);  // the rest of the first read is thrown away
  EXPECT_EQ(Status() & kDataReady, 0);
  EXPECT_EQ(option_.In(0x57), 0xFF);  // nothing pending
  Figure(0, 2);
  Command(0xB8);
  EXPECT_EQ(Take(2), (std::vector<uint8_t>{static_cast<uint8_t>(PictureWord(0, 640) >> 8),
                                           static_cast<uint8_t>(PictureWord(0, 704) >> 8)}));
  EXPECT_EQ(option_.In(0x57), 0xFF);
  EXPECT_EQ(option_.UnknownCommands(), 0);
}

TEST_F(EmulatedOptionTest, UnknownCommandsAreIgnoredAndCounted) {
  Register(0xBF, 0x61);
  Cursor(5);
  Figure(2, 1);
  Command(0x00);              // RESET
  Command(0x47, {0x20});      // PITCH
  Command(0xA8);              // RDAT with the invalid type 01
  EXPECT_EQ(Status() & kDataReady, 0);
  Command(0x6B);              // START
  EXPECT_EQ(option_.UnknownCommands(), 4);
  Command(0xB0);              // cursor and count are as they were
  EXPECT_EQ(Take(1), (std::vector<uint8_t>{static_cast<uint8_t>(PictureWord(0, 5))}));
  EXPECT_EQ(option_.UnknownCommands(), 4);
}

TEST_F(EmulatedOptionTest, RegistersAndControlWritesAreRemembered) {
  Register(0xEF, 0x0F);
  Register(0xBF, 0xA1);
  Register(0xDF, 0x55);  // the colour map: accepted, changes nothing here
  option_.Out(0x0A, 0x87);
  option_.Out(0x54, 0x00);
  option_.Out(0x55, 0x12);
  Command(0x0C);
  EXPECT_EQ(option_.AluRegister(), 0x0F);
  EXPECT_EQ(option_.ModeRegister(), 0xA1);
  EXPECT_EQ(option_.VideoControl(), 0x87);
  EXPECT_EQ(option_.WriteMask(), 0x1200);
  EXPECT_FALSE(option_.DisplayEnabled());
  Command(0x0D);
  EXPECT_TRUE(option_.DisplayEnabled());
  EXPECT_EQ(option_.UnknownCommands(), 0);
}

/// A monitor that notes what it is told, and keeps the last picture.
class RecordingMonitor : public picture::MonitorView {
 public:
  void ShowPicture(const picture::Picture& shown) override {
    events += shown.high_resolution ? "picture 800; " : "picture 384; ";
    last = std::make_unique<picture::Picture>(shown);
  }
  void ShowText() override { events += "text; "; }
  std::string events;
  std::unique_ptr<picture::Picture> last;
};

// What the monitor is told after each write: the picture is there while port 0Ah routes it
// unblanked, the mode register has colour on and the controller's display is enabled.
TEST_F(EmulatedOptionTest, TheMonitorFollowsTheWrites) {
  struct Write {
    uint16_t port;
    uint8_t value;
    const char* told;  // what the monitor is told after this write
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
  } cases[] = {
      {"the preview at high resolution",
       {{0x57, 0x0D, ""}, {0x57, 0x0D, ""}, {0x0A, 0x87, ""}, {0x54, 0x00, ""}, {0x55, 0x00, ""},
        {0x53, 0xEF, ""}, {0x51, 0x0F, ""}, {0x53, 0xBF, ""}, {0x51, 0xA1, "picture 800; "},
        {0x57, 0x0D, ""}, {0x57, 0x0D, ""}, {0x53, 0xBF, ""}, {0x51, 0x21, "text; "},
        {0x0A, 0x83, ""}, {0x57, 0x0C, ""}}},
      {"medium resolution", {{0x53, 0xBF, ""}, {0x51, 0xA0, ""}, {0x0A, 0x87, "picture 384; "},
                             {0x0A, 0x83, "text; "}}},
      {"colour on without the picture routed", {{0x53, 0xBF, ""}, {0x51, 0xA1, ""},
                                                {0x0A, 0x83, ""}, {0x0A, 0x85, ""}}},
      {"the controller's display blanked and enabled",
       {{0x0A, 0x87, ""}, {0x53, 0xBF, ""}, {0x51, 0xA1, "picture 800; "}, {0x57, 0x0C, "text; "},
        {0x57, 0x0D, "picture 800; "}, {0x53, 0xEF, ""}, {0x51, 0x00, ""}, {0x0A, 0x85, "text; "}}},
      {"the scans' mode values", {{0x0A, 0x87, ""}, {0x53, 0xBF, ""}, {0x51, 0x61, ""},
                                  {0x51, 0x6D, ""}, {0x51, 0x20, ""}}},
  };
  for (const Case& c : cases) {
    EmulatedGraphicsOption option;  // as the system left it: text on the monitor
    option.Load(*picture_);
    RecordingMonitor monitor;
    option.ConnectMonitor(&monitor);
    for (size_t i = 0; i < c.writes.size(); ++i) {
      monitor.events.clear();
      option.Out(c.writes[i].port, c.writes[i].value);
      EXPECT_EQ(monitor.events, c.writes[i].told) << c.what << ", write " << i;
    }
  }
}

TEST_F(EmulatedOptionTest, TheMonitorGetsTheBitmapAtTheResolutionShown) {
  RecordingMonitor monitor;
  option_.ConnectMonitor(&monitor);
  Register(0xBF, 0xA1);
  option_.Out(0x0A, 0x87);
  ASSERT_TRUE(monitor.last);
  EXPECT_EQ(monitor.last->width, 800);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(monitor.last->colour[y][x], picture_->colour[y][x]);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(monitor.last->colour_map[i].red, picture_->colour_map[i].red);
    EXPECT_EQ(monitor.last->colour_map[i].blue, picture_->colour_map[i].blue);
  }
  // The same memory shown at medium resolution: 32 words a line, four planes.
  option_.Out(0x0A, 0x83);
  Register(0xBF, 0xA0);
  option_.Out(0x0A, 0x87);
  EXPECT_EQ(monitor.last->width, 384);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 384; ++x) {
      uint32_t a = static_cast<uint32_t>(y * 32 + x / 16);
      uint16_t bit = static_cast<uint16_t>(x % 16 < 8 ? 0x80 >> (x % 16) : 0x8000 >> (x % 16 - 8));
      int colour = 0;
      for (int plane = 0; plane < 2; ++plane)
        if (PictureWord(plane, a) & bit) colour |= 1 << plane;
      ASSERT_EQ(monitor.last->colour[y][x], colour) << x << "," << y;  // planes 2, 3 hold nothing
    }
  option_.ConnectMonitor(nullptr);
}

// As the program makes it: fitted once it is given a picture, not fitted without one.
TEST(EmulatedOptionFittingTest, FittedExactlyWhenGivenAPicture) {
  auto picture = std::make_unique<picture::Picture>();
  picture::BuiltInMediumPicture(*picture);
  for (const picture::Picture* given : {static_cast<const picture::Picture*>(picture.get()),
                               static_cast<const picture::Picture*>(nullptr)}) {
    EmulatedGraphicsOption option;
    if (given != nullptr) option.Load(*given);
    EXPECT_EQ((option.In(0x08) & 0x04) == 0, given != nullptr);
  }
}

}  // namespace
}  // namespace pixspool::board
