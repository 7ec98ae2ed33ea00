// The interactive dump's observer: the panel it draws, the percentage it shows, the pause and
// keys between bands, and the keys read while a printer write waits.
#include "run/progress_observer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

const std::string kWarning =
    "            WARNING: May not be enough disk space                    ";  // 69 columns

class ProgressObserverTest : public ::testing::Test {
 protected:
  FakePlatform fake_;
  std::string warning_line_ = kWarning;
  run::ProgressPanelObserver observer_{fake_.firmware, warning_line_};
};

TEST_F(ProgressObserverTest, ThePanelWithItsWarningThenThePercentage) {
  observer_.DumpBegins();
  EXPECT_NE(fake_.console.RowText(21).find("WARNING: May not be enough disk space"), std::string::npos);
  EXPECT_NE(fake_.console.RowText(22).find("Percent done ="), std::string::npos);
  EXPECT_NE(fake_.console.RowText(24).find("Press <EXIT> or <CANCEL> to quit PIXSPOOL"),
            std::string::npos);
  observer_.ShowPercent(37.5);
  EXPECT_EQ(fake_.console.RowText(22).substr(44, 5), " 37.5");
}

TEST_F(ProgressObserverTest, BetweenBandsOnlyExitOrCancelStopsAndOnlyAfterThePause) {
  const struct {
    std::string keys;
    bool stops;
  } cases[] = {{"", false}, {"a", false}, {"\x1b[21~", true}, {"\x1b[19~", true}, {"\x1b[A", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    fake_.keyboard.Push(c.keys);
    const long start = fake_.clock.Hundredths();
    EXPECT_EQ(observer_.StopRequested(), c.stops);
    EXPECT_GE(fake_.clock.Hundredths() - start, 20) << "the 200 ms pause";
    EXPECT_TRUE(fake_.keyboard.Empty()) << "other keys are dropped";
  }
}

// A keyboard that has a descriptor to wait on, as the process's own has.
class DescribedKeyboard : public ScriptedKeyboard {
 public:
  int InputDescriptor() override { return 7; }
};

TEST(AbortKeyWatchTest, WaitsOnTheKeyboardAndGivesUpAtExitOrCancelWithoutAPause) {
  FakePlatform fake;
  DescribedKeyboard keyboard;
  run::AbortKeyWatch none(fake.keyboard, fake.firmware);
  EXPECT_EQ(none.Descriptor(), -1);
  run::AbortKeyWatch watch(keyboard, fake.firmware);
  EXPECT_EQ(watch.Descriptor(), 7);
  // GivesUp reads the keys of the firmware's keyboard.
  const long start = fake.clock.Hundredths();
  fake.keyboard.Push("x");
  EXPECT_FALSE(watch.GivesUp());
  EXPECT_TRUE(fake.keyboard.Empty());
  fake.keyboard.Push("typed\x1b[19~");
  EXPECT_TRUE(watch.GivesUp());
  EXPECT_EQ(fake.clock.Hundredths(), start) << "no pause while the printer waits";
}

}  // namespace
}  // namespace pixspool::testing
