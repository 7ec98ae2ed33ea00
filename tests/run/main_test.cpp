// The built program on a real pseudo-terminal: its ends, its dumps to files, signals and Ctrl-C,
// and the terminal it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "support/capture_fakes.h"
#include "support/memory_limits.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"
#include "terminal/screen_model.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kTerminalPutBack[] = "\x1b[?25h\x1b[0m";

// What the terminal receives for `text`: its output processing turns each line feed into CR LF.
std::string OnTerminal(const std::string& text) {
  std::string sent;
  for (char c : text) {
    if (c == '\n') sent += '\r';
    sent += c;
  }
  return sent;
}

TEST(Program, InvalidTimeEndsAfterClearingTheScreen) {
  TerminalLaunch launch;
  launch.args = {"-h", "-d31"};
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(1, run.status);
  const std::string message = std::string(kClear) +
                              "\r\nERROR    Invalid display time.  Must be 0 < time < 30\r\n"
                              "         where time is an integer representing seconds.\r\n"
                              "         Halting PIXSPOOL\r\n";
  size_t at = run.terminal.find(OnTerminal(message));
  ASSERT_NE(std::string::npos, at) << run.terminal;
  EXPECT_EQ(std::string::npos, run.terminal.find("PIXSPOOL [-r"));
  EXPECT_TRUE(EndsWith(run.terminal, kTerminalPutBack));
  EXPECT_TRUE(run.terminal_put_back);
}

TEST(Program, NoOptionFittedWinsOverTheHelp) {
  TerminalLaunch launch;
  launch.args = {"-h"};
  launch.env = {{"PIXSPOOL_PICTURE", "@none"}};
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos,
            run.terminal.find(OnTerminal(std::string(kClear) +
                                         "\r\nERROR   Rainbow Graphics Option (RGO) not detected.\r\n")))
      << run.terminal;
  EXPECT_EQ(std::string::npos, run.terminal.find("PIXSPOOL [-r"));
  EXPECT_TRUE(run.terminal_put_back);
}

TEST(Program, APictureThatCannotBeReadEndsAtOnceWithItsOneLine) {
  TempDir temp("refused");
  const fs::path dir = temp.path();
  std::ofstream(dir / "text.png") << "no picture here\n";
  std::ofstream(dir / "huge.pbm") << "P4 9000 9000\n";
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string line;  // standard error, whole
  } cases[] = {
      {{{"PIXSPOOL_PICTURE", "/nonexistent/picture.png"}},
       "pixspool: picture /nonexistent/picture.png: No such file or directory\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "text.png").string()}},
       "pixspool: picture " + (dir / "text.png").string() + ": not a PNG, PNM, JPEG or GIF picture\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "huge.pbm").string()}},
       "pixspool: picture " + (dir / "huge.pbm").string() +
           ": the picture has 9000 x 9000 pixels, more than the 67108864 (8192 x 8192) a picture "
           "may have\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "text.png").string()}, {"PIXSPOOL_FIT", "squash"}},
       "pixspool: PIXSPOOL_FIT squash: not fit, fill or stretch\n"},
  };
  for (const Case& c : cases) {
    TerminalLaunch launch;
    launch.args = {"-h"};
    launch.env = c.env;
    TerminalRun run = RunOnTerminal(launch);
    EXPECT_EQ(1, run.status) << c.line;
    EXPECT_EQ(c.line, run.err);
    EXPECT_EQ("", run.terminal) << "nothing drawn, the terminal never taken";
  }
}

TEST(Program, CtrlCEndsAPictureReadThatTakesLong) {
  // A FIFO that nobody writes: the read of the picture waits for ever, before the terminal is
  // taken, so SIGINT ends the program the usual way.
  TempDir dir("fifo");
  const fs::path fifo = dir / "picture.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TerminalLaunch launch;
  launch.env = {{"PIXSPOOL_PICTURE", fifo.string()}};
  launch.while_running = [](pid_t pid, int, int, const std::string&) {
    // Once the program itself (not the test before its exec) sleeps, it waits in the read.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmdline(proc + "/cmdline"), stat(proc + "/stat");
    std::string name, fields;
    std::getline(cmdline, name, '\0');
    std::getline(stat, fields);
    const size_t state = fields.rfind(") ");
    if (name != "pixspool" || state == std::string::npos || fields[state + 2] != 'S') return false;
    kill(pid, SIGINT);
    return true;
  };
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(128 + SIGINT, run.status);
  EXPECT_EQ("", run.terminal);
  EXPECT_EQ("", run.err);
}

TEST(Program, EndingSignalsPutTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TerminalLaunch launch;
    launch.while_running = [sig](pid_t pid, int, int slave, const std::string&) {
      if (!InRawMode(slave)) return false;
      kill(pid, sig);
      return true;
    };
    TerminalRun run = RunOnTerminal(launch);
    EXPECT_EQ(128 + sig, run.status);
    EXPECT_TRUE(run.terminal_put_back);
    EXPECT_TRUE(EndsWith(run.terminal, kTerminalPutBack));
  }
}

TEST(Program, EndingSignalsShowTheCursorWhenOnlyTheOutputIsATerminal) {
  // With input at its end the options screen would quit at once, so the signal comes during a
  // dump (-g), whose pauses for keys last a second in all at the watched time scale, to a
  // printer that is a temporary file.
  TempDir dir("signal");
  const fs::path printer = dir / "printer.out";
  TerminalLaunch launch;
  launch.args = {"-g"};
  launch.env = {{"PIXSPOOL_PRINTER", printer.string()},
                {platform::kTimeScaleVariable, kWatchedTimeScale}};
  launch.stdin_from_null = true;
  launch.while_running = [](pid_t pid, int, int, const std::string& shown) {
    if (shown.find("\x1b[?25l") == std::string::npos) return false;  // the cursor is hidden
    kill(pid, SIGTERM);
    return true;
  };
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(128 + SIGTERM, run.status);
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_TRUE(EndsWith(run.terminal, kTerminalPutBack));
}

TEST(Program, CtrlCAndSigintDoNotEndTheRun) {
  TerminalLaunch launch;
  int stage = 0;
  auto next_exit = std::chrono::steady_clock::now();
  launch.while_running = [&](pid_t pid, int master, int slave, const std::string&) {
    if (stage == 0) {
      if (!InRawMode(slave)) return false;
      ssize_t n = write(master, "\x03", 1);
      (void)n;
      kill(pid, SIGINT);
      stage = 1;
    }
    // The EXIT key ends the options screen; typed again in case a Ctrl-C discarded it.
    if (std::chrono::steady_clock::now() >= next_exit) {
      ssize_t n = write(master, "\x1b[21~", 5);
      (void)n;
      next_exit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    }
    return false;
  };
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(0, run.status);
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_TRUE(EndsWith(run.terminal, std::string(kClear) + "\x1b[?25h" + kTerminalPutBack) ||
              EndsWith(run.terminal, kTerminalPutBack));
}

// A failed write to standard output ends with status 2 and says why; a reader that has gone
// (`pixspool -h | head -1`) has had what it wanted, and the help ends quietly with its own status.
TEST(Program, TheHelpIntoAFailingStandardOutput) {
  const struct {
    decltype(TerminalLaunch::stdout_to) stdout_to;
    int status;
    const char* err;
  } cases[] = {
      {TerminalLaunch::kDevFull, 2, "pixspool: cannot write to standard output: No space left on device\n"},
      {TerminalLaunch::kClosedPipe, 0, ""},
  };
  for (const auto& c : cases) {
    TerminalLaunch launch;
    launch.args = {"-h"};
    launch.stdout_to = c.stdout_to;
    TerminalRun run = RunOnTerminal(launch);
    EXPECT_EQ(c.status, run.status) << c.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(run.terminal_put_back);
  }
}

/// Runs the program in `dir` with the built-in picture, its clock at `time_scale`.
TerminalRun RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const char* time_scale = kUnwatchedTimeScale) {
  TerminalLaunch launch;
  launch.args = args;
  launch.dir = dir;
  launch.env = {{platform::kTimeScaleVariable, time_scale}};
  return RunOnTerminal(launch);
}

/// The in-process dump of the built-in high-resolution picture with the given settings.
std::string InProcessDump(bool small, bool sixel) {
  FakePlatform platform;
  board::EmulatedGraphicsOption option;
  auto picture = std::make_unique<picture::Picture>();
  picture::BuiltInHighPicture(*picture);
  option.Load(*picture);
  rgo::GraphicsOption rgo(option);
  dump::DumpPlan plan;
  plan.small_size = small;
  plan.protocol =
      sixel ? printer_language::Protocol::kSixelLa50 : printer_language::Protocol::kEpsonCorrected;
  rgo::OptionPlaneSource planes(rgo, true);
  printer_language::MemorySink sink;
  dump::NeverStop observer;
  EXPECT_EQ(dump::WriteDump(plan, planes, sink, observer).end, dump::DumpEnd::kCompleted);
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

using terminal::ScreenModel;

// How a run ended whose terminal went away during its dump.
struct GoneTerminalRun {
  int status = -1;
  int shown = -1;  // the share done the panel showed when the terminal went, or -1
  std::string err;
};

// The share done the progress panel shows on `screen`, or -1 while it shows none.
int PercentShown(const ScreenModel& screen) {
  const std::string label = "Percent done =";
  for (int row = 1; row <= 24; ++row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += static_cast<char>(screen.Char(row, column));
    const size_t at = text.find(label);
    if (at != std::string::npos) {
      const std::string after = text.substr(at + label.size());
      return after.find_first_of("0123456789") == std::string::npos ? -1 : std::atoi(after.c_str());
    }
  }
  return -1;
}

// The program with `args` in `dir` on a pseudo-terminal that is not its controlling terminal,
// so that no hang-up reaches it when the terminal goes (as under a parent that does not pass
// the hang-up on). The terminal goes once the panel shows `percent` done.
GoneTerminalRun RunUntilTheTerminalGoes(const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& env,
                                        const fs::path& dir, int percent) {
  GoneTerminalRun run;
  TerminalLaunch launch;
  launch.args = args;
  launch.dir = dir;
  launch.env = {{platform::kTimeScaleVariable, kWatchedTimeScale}};
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  launch.controlling_terminal = false;
  launch.terminal_goes_when_helped = true;
  ScreenModel screen;
  size_t fed = 0;
  launch.while_running = [&](pid_t, int, int, const std::string& received) {
    screen.Feed(received.data() + fed, received.size() - fed);
    fed = received.size();
    return (run.shown = PercentShown(screen)) >= percent;
  };
  launch.give_up_seconds = 30;
  const TerminalRun ended = RunOnTerminal(launch);
  run.status = ended.status;
  run.err = ended.err;
  return run;
}

// A terminal that goes away during a dump ends the run as a hang-up would: every line written
// is in the file, a printer command is stopped before its input ends; the status is that of a
// failed standard output.
TEST(Program, ATerminalThatGoesDuringADumpEndsItAsASignalWould) {
  TempDir dir("gone");
  TerminalLaunch whole;
  whole.args = {"-g", "-fWHOLE.SIX"};
  whole.dir = dir.path();
  whole.stdin_from_null = true;
  ASSERT_EQ(0, RunOnTerminal(whole).status);
  const std::string dump = ReadFileBytes(dir / "WHOLE.SIX");
  ASSERT_EQ(40, std::count(dump.begin(), dump.end(), '-'));  // one '-' ends each line
  const std::string cannot_write = "pixspool: cannot write to standard output: Input/output error\n";

  const GoneTerminalRun to_file = RunUntilTheTerminalGoes({"-g", "-fOUT.SIX"}, {}, dir.path(), 20);
  ASSERT_GE(to_file.shown, 20);
  EXPECT_EQ(2, to_file.status);
  EXPECT_EQ(cannot_write, to_file.err);
  const std::string kept = ReadFileBytes(dir / "OUT.SIX");
  EXPECT_EQ(0, dump.compare(0, kept.size(), kept)) << "the file is no beginning of the dump";
  EXPECT_TRUE(!kept.empty() && kept.back() == '-') << "the file ends inside a line";
  EXPECT_GE(std::count(kept.begin(), kept.end(), '-'), to_file.shown * 40 / 100);

  // The printer command keeps its input for `cat` in the background and waits; SIGTERM runs
  // the trap, the end of its input the last line.
  const fs::path record = dir / "record";
  std::ofstream(record) << "#!/bin/sh\n"
                           "exec 3<&0\n"
                           "trap 'echo stopped > log; exit 143' TERM\n"
                           "cat <&3 > got &\n"
                           "wait $!\n"
                           "echo input ended > log\n";
  fs::permissions(record, fs::perms::owner_all);
  const GoneTerminalRun to_printer = RunUntilTheTerminalGoes(
      {"-g"}, {{"PIXSPOOL_PRINTER", "|" + record.string()}}, dir.path(), 20);
  ASSERT_GE(to_printer.shown, 20);
  EXPECT_EQ(2, to_printer.status);
  EXPECT_EQ(cannot_write, to_printer.err);
  std::string log;
  for (int waited = 0; log.empty() && waited < 500; ++waited, usleep(10000)) log = ReadFileBytes(dir / "log");
  EXPECT_EQ("stopped\n", log);
}

// Reading a picture under address-space limits from too small to enough: each run works or
// ends with one line (a picture that cannot be read, status 1; out of memory, status 2), never
// an abort.
TEST(Program, RunningOutOfMemoryIsAnEndNeverAnAbort) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the sanitizer";
  TempDir dir("memory");
  const std::string pixspool = "exec env -u PIXSHADE " + Quote(PIXSPOOL_BINARY);
  const std::vector<LimitedRun> runs = RunUnderMemoryLimits(
      dir.path(), "PIXSPOOL_PICTURE= " + pixspool + " -h </dev/null",
      "PIXSPOOL_PICTURE=" + Quote(PIXSPOOL_SOURCE_DIR "/docs/photo.png") + " " + pixspool +
          " -h </dev/null",
      5000, 100, 12000);
  bool out_of_memory = false, helped = false;
  for (const LimitedRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.kilobytes) + " KB: " + run.last_error_line);
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status;
    if (run.status == 2) {
      EXPECT_EQ(run.last_error_line, "pixspool: out of memory");
    }
    out_of_memory |= run.status == 2;
    helped |= run.status == 0;
  }
  EXPECT_TRUE(helped);
  EXPECT_TRUE(out_of_memory) << "no limit was too small for the picture";
}

}  // namespace
}  // namespace pixspool::testing
