// Whole runs around a dump, in-process through the run sequence on the fake platform: an abort
// with EXIT, a failed write, a printer wait given up with EXIT.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>
#include <string>

#include "platform/command_tail.h"
#include "board/emulated_option.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

/// The fake clock, noting the closing messages the screen shows while the program waits.
class WatchingClock : public FakeClock {
 public:
  explicit WatchingClock(platform::TerminalConsole& console) : console_(console) {}
  platform::TimeOfDay Now() override {
    // The keys come once the progress panel is up, so nothing before the dump can take them.
    if (!keys.empty() && console_.RowText(24).find("<EXIT>") != std::string::npos) {
      keyboard->Push(keys);
      keys.clear();
    }
    const std::string row = console_.RowText(22);
    if (row.find("ABORTED!") != std::string::npos) saw_aborted = true;
    if (row.find("DONE!") != std::string::npos) saw_done = true;
    return FakeClock::Now();
  }
  bool saw_aborted = false;
  bool saw_done = false;
  std::string keys;
  ScriptedKeyboard* keyboard = nullptr;

 private:
  platform::TerminalConsole& console_;
};

class InProcessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto picture = std::make_unique<platform::Picture>();
    platform::BuiltInHighPicture(*picture);
    option_.Load(*picture);
  }
  int Run(const std::string& tail) {
    const RunServices services{platform_.environment, clock_,  platform_.keyboard,
                               platform_.files,       platform_.console, platform_.console,
                               option_,               platform_.ctrl_c,  platform_.end};
    try {
      RunPixspool(services, tail);
    } catch (const ProcessEnded& end) {
      return end.status;
    }
    ADD_FAILURE() << "the run returned";
    return -1;
  }
  std::string Screen() {
    std::string text;
    for (int row = 1; row <= 24; ++row) text += platform_.console.RowText(row) + "\n";
    return text;
  }
  FakePlatform platform_;
  WatchingClock clock_{platform_.console};
  platform::EmulatedGraphicsOption option_;
};

TEST_F(InProcessRunTest, ExitDuringTheDumpClosesTheFileAndShowsAborted) {
  clock_.keyboard = &platform_.keyboard;
  clock_.keys = "\x1b[21~";
  EXPECT_EQ(Run("-g -fOUT.SIX"), 0);
  ASSERT_EQ(platform_.files.creations.size(), 2u);  // created, measured, created again
  EXPECT_EQ(platform_.files.contents[platform_.files.creations.back()], "\x1bPq\x1b\\");
  EXPECT_EQ(platform_.files.closes, 2);
  EXPECT_TRUE(clock_.saw_aborted);
  EXPECT_FALSE(clock_.saw_done);
}

TEST_F(InProcessRunTest, FailedWriteTakesTheDiskFullEndAndKeepsWhatWasWritten) {
  platform_.files.write_limit = 3000;
  EXPECT_EQ(Run("-g -fOUT.SIX"), 1);
  const std::string kept = platform_.files.contents[platform_.files.creations.back()];
  EXPECT_EQ(kept.size(), 3000u);
  EXPECT_EQ(kept.substr(0, 8), "\x1bPq!182?");
  EXPECT_FALSE(clock_.saw_done);
  const std::string screen = Screen();
  const std::string name = platform_.files.creations.back();
  EXPECT_NE(screen.find("ERROR   Disk full error writing sixel file: " + name), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\n        Portion already written is OK."), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n        Halting PIXSPOOL "), std::string::npos) << screen;
}

// A write given up from the keyboard while the printer took no data (ECANCELED) ends as an
// abort, not as a failure: ABORTED!, status 0. The keys are watched only around the output.
TEST_F(InProcessRunTest, AWriteGivenUpAtTheKeyboardEndsAsAnAbort) {
  platform_.files.write_limit = 3000;
  platform_.files.limit_error = ECANCELED;
  EXPECT_EQ(Run("-g"), 0);
  EXPECT_TRUE(clock_.saw_aborted);
  EXPECT_FALSE(clock_.saw_done);
  EXPECT_EQ(Screen().find("ERROR"), std::string::npos) << Screen();
  EXPECT_EQ(platform_.files.watched, (std::vector<bool>{true, false}));
  EXPECT_TRUE(platform_.files.watched_while_open);
  EXPECT_EQ(platform_.files.closes, 1);
}

}  // namespace
}  // namespace pixspool::testing
