// The terminal and clock unit: escape sequences, the time of day and Delay.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

class TerminalUnitTest : public ::testing::Test {
 protected:
  void GotoColumnRow(uint8_t column, uint8_t row) { terminal_.GotoColumnRow(column, row); }
  void ClearScreen() { terminal_.ClearScreen(); }
  void NormalVideo() { terminal_.NormalVideo(); }
  CapturedStdout out_;
  ScriptedKeyboard keyboard_;
  FakeClock clock_;
  terminal::Terminal terminal_{keyboard_, clock_, out_};
};

TEST_F(TerminalUnitTest, Sequences) {
  struct Case {
    uint8_t column, row;
    const char* bytes;
  };
  const Case kCases[] = {{14, 1, "\x1b[1;14H"}, {29, 21, "\x1b[21;29H"}, {1, 1, "\x1b[1;1H"},
                         {80, 24, "\x1b[24;80H"}, {0, 255, "\x1b[255;0H"}};
  for (const Case& c : kCases) {
    out_.text.clear();
    GotoColumnRow(c.column, c.row);
    EXPECT_EQ(c.bytes, out_.text);
  }
  out_.text.clear();
  ClearScreen();
  EXPECT_EQ("\x1b[H\x1b[2J", out_.text);
  out_.text.clear();
  NormalVideo();
  EXPECT_EQ("\x1b[0m", out_.text);
}

class DelayTest : public ::testing::Test {
 protected:
  void Use(FakeClock& clock) {
    terminal_ = std::make_unique<terminal::Terminal>(keyboard_, clock, out_);
  }
  double TimeOfDaySeconds() { return terminal_->TimeOfDaySeconds(); }
  void Delay(uint16_t milliseconds) { terminal_->Delay(milliseconds); }
  CapturedStdout out_;
  ScriptedKeyboard keyboard_;
  std::unique_ptr<terminal::Terminal> terminal_;
};

TEST_F(DelayTest, TimeOfDayInSecondsWithHundredths) {
  FakeClock clock(23 * 3600 + 59 * 60 + 59.99);
  Use(clock);
  EXPECT_DOUBLE_EQ(86399.99, TimeOfDaySeconds());
  EXPECT_DOUBLE_EQ(0.0, TimeOfDaySeconds());
}

TEST_F(DelayTest, EndsAtTheFirstReadingPastTheLimit) {
  struct Case {
    double start;
    uint16_t millis;
    long hundredths;  // how far the clock stands after the delay, from the start reading
  };
  // The clock moves on one hundredth per reading and stands one reading past the last one taken.
  const Case kCases[] = {
      {12 * 3600.0, 0, 2},         // the first reading later than the start
      {12 * 3600.0, 200, 22},      // 0.20 s is not enough: 0.21 s ends it
      {86399.9, 200, 22},          // across midnight, the same length
      {86400 - 0.01, 0, 2},        // 23:59:59.99 then 00:00:00.00
      {12 * 3600.0, 65535, 6555},  // unsigned: a little over 65.5 s
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.millis);
    FakeClock clock(c.start);
    Use(clock);
    long before = clock.Hundredths();
    Delay(c.millis);
    EXPECT_EQ(c.hundredths, clock.Hundredths() - before);
    EXPECT_GE(clock.readings, 2);
  }
}

TEST_F(DelayTest, AStillClockIsReadUntilItMoves) {
  // Steps of 5 hundredths: 0.20 s is reached exactly, so one more reading is needed.
  FakeClock clock(1000.0, 5);
  Use(clock);
  Delay(200);
  EXPECT_EQ(6, clock.readings);  // 0, 0.05, 0.10, 0.15, 0.20, 0.25
}

TEST_F(DelayTest, PausesBeforeEachReadingButTheFirstAndNeverAfterTheLast) {
  // A pause after the reading that ends the wait would make every Delay a hundredth longer.
  for (uint16_t millis : {0, 30, 200}) {
    SCOPED_TRACE(millis);
    FakeClock clock;
    Use(clock);
    Delay(millis);
    EXPECT_EQ(0, clock.irregular_readings);
    EXPECT_EQ(0, clock.unread_pauses);
  }
}

TEST(ConsoleInput, ReadsWaitingCharactersWithoutEcho) {
  FakePlatform fake;
  fake.keyboard.Push("a\x1b", 0);
  fake.keyboard.Push("z", 3);
  terminal::Terminal& terminal = fake.terminal;
  EXPECT_TRUE(terminal.ConsoleCharWaiting());
  EXPECT_EQ('a', terminal.ConsoleReadChar());
  EXPECT_EQ(0x1b, terminal.ConsoleReadChar());
  EXPECT_EQ('z', terminal.ConsoleReadChar());  // waits for the key to come
  EXPECT_FALSE(terminal.ConsoleCharWaiting());
  EXPECT_EQ(std::string(80, ' '), fake.console.RowText(1));
}

}  // namespace
}  // namespace pixspool::testing
