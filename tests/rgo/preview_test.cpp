// The preview: its port writes at both resolutions, and against the clock and the monitor one
// pause of the preview time while the picture is on the monitor; in a whole run, no port written
// for it when it is off.
#include "rgo/preview.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "picture/monitor.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

using Access = RecordingPorts::Access;

Access Out(uint16_t port, uint8_t value) { return {true, port, value}; }

// A bus that answers status reads with vertical sync changing on every read and the FIFO empty,
// and logs everything as RecordingPorts does.
class SyncingPorts : public RecordingPorts {
 public:
  uint8_t In(uint16_t port) override {
    if (port != 0x56) return RecordingPorts::In(port);
    uint8_t v = (++reads_ % 2) ? 0x04 : 0x24;
    log.push_back({false, port, v});
    return v;
  }

 private:
  int reads_ = 0;
};

TEST(PreviewTest, PortWritesAtBothResolutions) {
  struct Case {
    int16_t shift;
    uint8_t on, off;
  } cases[] = {{2, 0xA1, 0x21}, {1, 0xA0, 0x20}};
  for (const Case& c : cases) {
    FakeClock clock;
    SyncingPorts ports;
    rgo::GraphicsOption option(ports);
    ScriptedKeyboard keyboard;
    CapturedStdout out;
    terminal::Terminal terminal(keyboard, clock, out);
    rgo::PreviewPicture(option, terminal, c.shift == 2, 300);
    std::vector<Access> expected = {
        Out(0x57, 0x0D), Out(0x57, 0x0D), Out(0x0A, 0x87), Out(0x54, 0x00), Out(0x55, 0x00),
        Out(0x53, 0xEF), Out(0x51, 0x0F), Out(0x53, 0xBF), Out(0x51, c.on),  Out(0x57, 0x0D),
        Out(0x57, 0x0D), Out(0x53, 0xBF), Out(0x51, c.off), Out(0x0A, 0x83), Out(0x57, 0x0C)};
    EXPECT_EQ(ports.Writes(), expected) << "shift " << c.shift;
    EXPECT_EQ(option.RegisterBFValue, c.off);
    EXPECT_EQ(option.RegisterEFValue, 0x0F);
    // The pause lies between the two halves: the clock has moved on by the preview time.
    EXPECT_GE(clock.Hundredths() - static_cast<long>(12 * 3600 * 100), 30);
  }
}

TEST(PreviewTest, PauseComesBetweenBeginAndEnd) {
  FakeClock clock;
  SyncingPorts ports;
  rgo::GraphicsOption option(ports);
  rgo::BeginPreview(option, true);
  size_t begin_writes = ports.Writes().size();
  EXPECT_EQ(clock.readings, 0);
  rgo::EndPreview(option);
  EXPECT_EQ(begin_writes, 9u);
  EXPECT_EQ(ports.Writes().size(), 15u);
}

// The preview as the run starts it, through `ports` on `clock`.
void RunPreview(board::PortBus& ports, FakeClock& clock, bool high_resolution, int millis) {
  rgo::GraphicsOption option(ports);
  ScriptedKeyboard keyboard;
  CapturedStdout out;
  terminal::Terminal terminal(keyboard, clock, out);
  rgo::PreviewPicture(option, terminal, high_resolution, static_cast<int16_t>(millis));
}

// A bus whose status reads show the FIFO empty and vertical sync changing on every read. Each
// write is logged with the number of clock readings taken before it.
class ClockedPorts : public board::PortBus {
 public:
  struct Write {
    uint16_t port;
    uint8_t value;
    int readings;
  };
  explicit ClockedPorts(const FakeClock& clock) : clock_(clock) {}
  uint8_t In(uint16_t port) override {
    EXPECT_EQ(port, 0x56);
    return (++reads_ % 2) ? 0x04 : 0x24;
  }
  void Out(uint16_t port, uint8_t value) override {
    writes.push_back({port, value, clock_.readings});
  }
  std::vector<Write> writes;

 private:
  const FakeClock& clock_;
  int reads_ = 0;
};

TEST(PreviewPauseTest, OnePauseOfThePreviewTimeWhileThePictureIsShown) {
  struct Case {
    bool high;
    int millis;
  } cases[] = {{true, 300}, {false, 300}, {true, 1000}, {false, 30000}};
  for (const Case& c : cases) {
    FakeClock clock;
    ClockedPorts ports(clock);
    long start = clock.Hundredths();
    RunPreview(ports, clock, c.high, c.millis);
    ASSERT_EQ(ports.writes.size(), 15u);
    // The picture is up with the ninth write (the mode register's value with colour on) and
    // is taken down from the tenth (the end's ready wait); every reading lies between.
    const ClockedPorts::Write& shown = ports.writes[8];
    const ClockedPorts::Write& ending = ports.writes[9];
    EXPECT_EQ(shown.port, 0x51);
    EXPECT_EQ(shown.value, c.high ? 0xA1 : 0xA0);
    EXPECT_EQ(shown.readings, 0) << "the pause began before the picture was shown";
    EXPECT_EQ(ending.readings, clock.readings) << "the pause went on after the end began";
    // One pause: the fake clock moves a hundredth a reading, so the pause spends the preview
    // time and at most a few readings more.
    long elapsed = clock.Hundredths() - start;
    EXPECT_GE(elapsed, c.millis / 10) << c.millis;
    EXPECT_LE(elapsed, c.millis / 10 + 3) << c.millis;
  }
}

// A monitor that notes what it is told, with the clock readings taken by then.
class ClockedMonitor : public picture::MonitorView {
 public:
  explicit ClockedMonitor(const FakeClock& clock) : clock_(clock) {}
  void ShowPicture(const picture::Picture& shown) override {
    events += "picture at " + std::to_string(clock_.readings) + "; ";
    width = shown.width;
  }
  void ShowText() override { events += "text at " + std::to_string(clock_.readings) + "; "; }
  std::string events;
  int width = 0;

 private:
  const FakeClock& clock_;
};

TEST(PreviewOnTheEmulatedOption, ThePictureIsOnTheMonitorForThePause) {
  for (bool high : {true, false}) {
    FakeClock clock;
    auto picture = picture::BuiltInPicture(high);
    board::EmulatedGraphicsOption option;
    option.Load(*picture);
    ClockedMonitor monitor(clock);
    option.ConnectMonitor(&monitor);
    RunPreview(option, clock, high, 500);
    EXPECT_EQ(monitor.events, "picture at 0; text at " + std::to_string(clock.readings) + "; ");
    EXPECT_GE(clock.readings, 50);
    EXPECT_EQ(monitor.width, high ? 800 : 384);
  }
}

// A bus in front of the emulated option that logs every access.
class LoggingBus : public board::PortBus {
 public:
  explicit LoggingBus(board::PortBus& option) : option_(option) {}
  uint8_t In(uint16_t port) override {
    uint8_t value = option_.In(port);
    log.push_back({false, port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    log.push_back({true, port, value});
    option_.Out(port, value);
  }
  std::vector<RecordingPorts::Access> log;

 private:
  board::PortBus& option_;
};

// A whole run started at once from the options screen: after the detection, the first writes
// are the preview's when it is on, and the first plane read's when it is off.
TEST(PreviewInARun, NoPortWrittenForItWhenItIsOff) {
  using Access = RecordingPorts::Access;
  const std::vector<Access> preview = {
      {true, 0x57, 0x0D}, {true, 0x57, 0x0D}, {true, 0x0A, 0x87}, {true, 0x54, 0x00},
      {true, 0x55, 0x00}, {true, 0x53, 0xEF}, {true, 0x51, 0x0F}, {true, 0x53, 0xBF},
      {true, 0x51, 0xA1}, {true, 0x57, 0x0D}, {true, 0x57, 0x0D}, {true, 0x53, 0xBF},
      {true, 0x51, 0x21}, {true, 0x0A, 0x83}, {true, 0x57, 0x0C}};
  const std::vector<Access> plane_read = {{true, 0x53, 0xBF}, {true, 0x51, 0x61}};
  struct Case {
    const char* tail;
    bool preview;
  } cases[] = {{"-g -fout.six", false}, {"-g -d0 -fout.six", false}, {"-g -d1 -fout.six", true}};
  unsetenv("PIXSHADE");
  for (const Case& c : cases) {
    FakePlatform platform;
    auto picture = std::make_unique<picture::Picture>();
    picture::BuiltInHighPicture(*picture);
    board::EmulatedGraphicsOption option;
    option.Load(*picture);
    LoggingBus bus(option);
    int status = -1;
    try {
      run::RunPixspool(platform.Services(bus), c.tail);
    } catch (const ProcessEnded& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 0) << c.tail;
    ASSERT_FALSE(bus.log.empty());
    EXPECT_EQ(bus.log.front(), (Access{false, 0x08, 0xF8})) << c.tail;
    std::vector<Access> writes;
    for (const Access& a : bus.log)
      if (a.out) writes.push_back(a);
    std::vector<Access> expected = c.preview ? preview : std::vector<Access>{};
    expected.insert(expected.end(), plane_read.begin(), plane_read.end());
    ASSERT_GE(writes.size(), expected.size());
    writes.resize(expected.size());
    EXPECT_EQ(writes, expected) << c.tail;
  }
}

}  // namespace
}  // namespace pixspool::testing
