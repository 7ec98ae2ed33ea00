// Whole runs of the program around a dump: in-process through the run sequence, and the built
// program itself on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture/dump.h"
#include "platform/command_tail.h"
#include "board/emulated_option.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "support/capture_fakes.h"
#include "support/pseudo_terminal.h"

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
    platform::InstallClock(&clock_);
    auto picture = std::make_unique<platform::Picture>();
    platform::BuiltInHighPicture(*picture);
    option_.Load(*picture);
    platform::InstallPorts(&option_);
  }
  int Run(const std::string& tail) {
    platform::SetCommandTail(tail);
    try {
      RunPixspool();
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

/// Runs the program in `dir` on a VT100 pseudo-terminal of 24 x 80, with the built-in picture,
/// its clock at `time_scale`.
TerminalRun RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const char* time_scale = kUnwatchedTimeScale) {
  TerminalLaunch launch;
  launch.args = args;
  launch.dir = dir;
  launch.env = {{"TERM", "vt100"}, {kTimeScaleVariable, time_scale}};
  return RunOnTerminal(launch);
}

/// The in-process dump of the built-in high-resolution picture with the given settings.
std::string InProcessDump(bool small, bool sixel) {
  FakePlatform platform;
  platform::EmulatedGraphicsOption option;
  auto picture = std::make_unique<platform::Picture>();
  platform::BuiltInHighPicture(*picture);
  option.Load(*picture);
  platform::InstallPorts(&option);
  DumpPlan plan;
  plan.small_size = small;
  plan.protocol = sixel ? Protocol::kSixelLa50 : Protocol::kEpsonCorrected;
  OptionPlaneSource planes(true);
  MemorySink sink;
  NeverStop observer;
  EXPECT_EQ(WriteDump(plan, planes, sink, observer).end, DumpEnd::kCompleted);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

TEST(ProgramTest, DumpsTheBuiltInPictureToAFile) {
  struct Case {
    std::vector<std::string> args;
    const char* file;
    bool small, sixel;
    const char* time_scale;
  } cases[] = {
      // One whole dump at real time: 40 bands, each after a pause of a fifth of a second for
      // the keys, then DONE! held for 2.5 seconds.
      {{"-g", "-fout.six"}, "OUT.SIX", true, true, kRealTimeScale},
      {{"-g", "-sl", "-e", "-fout.eps"}, "OUT.EPS", false, false, kUnwatchedTimeScale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const auto begun = std::chrono::steady_clock::now();
    const TerminalRun run = RunProgram(dir.path(), c.args, c.time_scale);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    if (c.time_scale == kRealTimeScale) {
      EXPECT_GE(took.count(), 40 * 0.2 + 2.5);
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.terminal.find("DONE!"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / c.file));
    EXPECT_TRUE(ReadFileBytes(dir.path() / c.file) == InProcessDump(c.small, c.sixel))
        << "the file differs from the in-process dump";
  }
}

TEST(ProgramTest, DumpToAFullDeviceTakesTheDiskFullEnd) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TempDir dir;
  const TerminalRun run = RunProgram(dir.path(), {"-g", "-f/dev/full"});
  EXPECT_EQ(run.status, 1);
  // The terminal turns each line end into CR CR LF; only the line breaks matter here.
  std::string t;
  for (char ch : run.terminal)
    if (ch != '\r') t += ch;
  const std::string first = "ERROR   Disk full error writing sixel file: ";
  const size_t error = t.find(first);
  ASSERT_NE(error, std::string::npos) << t;
  EXPECT_EQ(t[error - 1], '\n') << "the message does not open its line";
  const size_t name_end = t.find('\n', error);
  ASSERT_NE(name_end, std::string::npos);
  std::string name = t.substr(error + first.size(), name_end - error - first.size());
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(name, "/DEV/FULL");
  const std::string rest = "\n        Portion already written is OK.\n        Halting PIXSPOOL\n";
  EXPECT_EQ(t.compare(name_end, rest.size(), rest), 0) << t.substr(error);
  EXPECT_EQ(t.find("DONE!"), std::string::npos);
}

}  // namespace
}  // namespace pixspool::testing
