// The preview against the clock: one pause of the preview time, between the picture's coming onto
// the monitor and its going off.
#include "rgo/preview.h"

#include <gtest/gtest.h>

#include <vector>

#include "rgo/graphics_option.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

// The preview as the run starts it.
void RunPreview(bool high_resolution, int millis) {
  PreviewPicture(high_resolution, static_cast<int16_t>(millis));
}

// A bus whose status reads show the FIFO empty and vertical sync changing on every read. Each
// write is logged with the number of clock readings taken before it.
class ClockedPorts : public platform::PortBus {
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
    platform::InstallClock(&clock);
    ClockedPorts ports(clock);
    platform::InstallPorts(&ports);
    long start = clock.Hundredths();
    RunPreview(c.high, c.millis);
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

}  // namespace
}  // namespace pixspool::testing
