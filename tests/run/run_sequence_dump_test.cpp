// Whole runs around a dump, in-process through the run sequence on the fake platform: an abort
// with EXIT, a failed write, a printer wait given up with EXIT.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>
#include <string>

#include "board/emulated_option.h"
#include "picture/picture.h"
#include "platform/command_tail.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

/// The fake clock, noting the closing messages the screen shows while the program waits.
class WatchingClock : public FakeClock {
 public:
  explicit WatchingClock(terminal::TerminalConsole& console) : console_(console) {}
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
  terminal::TerminalConsole& console_;
};

class InProcessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto picture = std::make_unique<picture::Picture>();
    picture::BuiltInHighPicture(*picture);
    option_.Load(*picture);
  }
  int Run(const std::string& tail) { return RunOn(platform_, clock_, tail); }
  // A run on `platform` and `clock`; its exit status.
  int RunOn(FakePlatform& platform, platform::Clock& clock, const std::string& tail) {
    const run::RunServices services{platform.environment, clock,  platform.keyboard,
                               platform.files,       platform.console, platform.console,
                               option_,              platform.ctrl_c,  platform.end};
    try {
      run::RunPixspool(services, tail);
    } catch (const ProcessEnded& end) {
      return end.status;
    }
    ADD_FAILURE() << "the run returned";
    return -1;
  }
  static std::string ScreenOf(FakePlatform& platform) {
    std::string text;
    for (int row = 1; row <= 24; ++row) text += platform.console.RowText(row) + "\n";
    return text;
  }
  std::string Screen() { return ScreenOf(platform_); }
  FakePlatform platform_;
  WatchingClock clock_{platform_.console};
  board::EmulatedGraphicsOption option_;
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

// A close that fails after EXIT ended the dump (a printer command that took everything and
// failed) ends as a failed close, status 1; only a close given up at the keyboard says nothing.
TEST_F(InProcessRunTest, AFailedCloseAfterAnAbortEndsAsAFailedClose) {
  struct Case {
    int close_error;
    int status;
    bool close_failure_shown;
  } const cases[] = {{EIO, 1, true}, {ETIMEDOUT, 1, true}, {ECANCELED, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close_error);
    FakePlatform platform;
    WatchingClock clock{platform.console};
    clock.keyboard = &platform.keyboard;
    clock.keys = "\x1b[21~";
    platform.files.fail_close = platform::Status(c.close_error, "PRN ended with status 3");
    EXPECT_EQ(RunOn(platform, clock, "-g"), c.status);
    const std::string screen = ScreenOf(platform);
    EXPECT_EQ(screen.find("ERROR    Cannot close sixel file: PRN") != std::string::npos,
              c.close_failure_shown)
        << screen;
    EXPECT_EQ(platform.files.closes, 1);
  }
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
