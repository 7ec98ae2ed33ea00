// The built program on a real pseudo-terminal: its help, its ends, and the terminal it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/capture_fakes.h"  // ReadFileBytes
#include "terminal/screen_model.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kTerminalPutBack[] = "\x1b[?25h\x1b[0m";

const char* const kHelpLines[] = {
    "PIXSPOOL [-r [{1|2}]] [-s [{s|l}]] [-f [<filespec>]]",
    "         [-e [i]] [-n] [-l] [-d [nn]] [-h]",
    "",
    "PIXSPOOL V4.2 prints out DEC Rainbow graphics memory contents",
    "to a DEC- or Epson-compatible printer, or to a disk file.",
    "Any subset of colours may be specified for printing as black.",
    "",
    "    -r sets the resolution   :         1 = medium",
    "                                       2 = high (default)",
    "",
    "    -s sets the size         :         s = small (default)",
    "                                       l = large ",
    "",
    "    -f sets the output file  :         PRN = printer (default)",
    "                                       <filespec> = named file (w/pathname)",
    "",
    "    -e outputs Epson format  :         i = ignore correction",
    "",
    "    -n gives a \"negative\" printout",
    "",
    "    -l corrects the aspect ratio for LA100 output",
    "",
    "    -dnn shows the picture   :         nn = display time (secs)",
    "",
    "    -h gives this help",
    "",
    "    -g starts the program immediately without pressing <DO>",
    "",
    "",
    "The default is to print out all colours except colour number 0,",
    "the usual background colour.  If the environment variable",
    "PIXSHADE exists, it is used to set the colours to be printed",
    "as black.   For example, entering",
    "",
    "                 SET PIXSHADE=12ACD",
    "",
    "prints colours 1, 2, 10, 12, 13 in black.  Colours are in hex",
    "notation and are 0-3 for high resolution and 0-F for medium",
    "resolution.  Note that the default is equivalent to",
    "",
    "                 SET PIXSHADE=123456789ABCDEF",
    "",
    "Note also that, if -n were invoked on the command line, the default",
    "colour settings could be obtained using",
    "",
    "                 SET PIXSHADE=0",
    "",
    "____________________________________________________________",
    "",
    "",
};

// The program on a VT100 pseudo-terminal of 80 x 24, in a fresh directory.
TerminalRun RunProgram(TerminalLaunch launch) {
  launch.env.insert(launch.env.begin(), {"TERM", "vt100"});
  return RunOnTerminal(launch);
}

// What the terminal receives for `text`: its output processing turns each line feed into CR LF.
std::string OnTerminal(const std::string& text) {
  std::string sent;
  for (char c : text) {
    if (c == '\n') sent += '\r';
    sent += c;
  }
  return sent;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Program, HelpTextExactly) {
  TerminalLaunch launch;
  launch.args = {"-h"};
  launch.stdout_to = TerminalLaunch::kPipe;
  TerminalRun run = RunProgram(launch);
  EXPECT_EQ(0, run.status);
  std::string expected;
  for (const char* line : kHelpLines) expected += std::string(line) + "\r\n";
  ASSERT_GE(run.out.size(), expected.size());
  EXPECT_EQ(expected, run.out.substr(0, expected.size()));
  // Then the seven closing lines, and normal video.
  std::string rest = run.out.substr(expected.size());
  int lines = 0;
  for (size_t at = rest.find("\r\n"); at != std::string::npos; at = rest.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(7, lines) << rest;
  EXPECT_TRUE(EndsWith(rest, "\r\n\x1b[0m")) << rest;
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_EQ("", run.err);
}

TEST(Program, InvalidTimeEndsAfterClearingTheScreen) {
  TerminalLaunch launch;
  launch.args = {"-h", "-d31"};
  TerminalRun run = RunProgram(launch);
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
  TerminalRun run = RunProgram(launch);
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
    TerminalRun run = RunProgram(launch);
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
  TerminalRun run = RunProgram(launch);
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
    TerminalRun run = RunProgram(launch);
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
  launch.env = {{"PIXSPOOL_PRINTER", printer.string()}, {kTimeScaleVariable, kWatchedTimeScale}};
  launch.stdin_from_null = true;
  launch.while_running = [](pid_t pid, int, int, const std::string& shown) {
    if (shown.find("\x1b[?25l") == std::string::npos) return false;  // the cursor is hidden
    kill(pid, SIGTERM);
    return true;
  };
  TerminalRun run = RunProgram(launch);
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
  TerminalRun run = RunProgram(launch);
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
    TerminalRun run = RunProgram(launch);
    EXPECT_EQ(c.status, run.status) << c.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(run.terminal_put_back);
  }
}

using platform::ScreenModel;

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
// the hang-up on). The terminal's other side is closed once the panel shows `percent` done.
GoneTerminalRun RunUntilTheTerminalGoes(const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& env,
                                        const fs::path& dir, int percent) {
  GoneTerminalRun run;
  int master = -1, slave = -1;
  struct winsize size = {24, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const fs::path err = dir / "gone-err";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a session with no controlling terminal: the pseudo-terminal never becomes one
    dup2(slave, 0);
    dup2(slave, 1);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    for (int fd = 3; fd < 64; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("PIXSHADE");
    unsetenv("PIXSPOOL_PICTURE");
    setenv("TERM", "vt100", 1);
    setenv(kTimeScaleVariable, kWatchedTimeScale, 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>("pixspool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PIXSPOOL_BINARY, argv.data());
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFL, O_NONBLOCK);
  ScreenModel screen;
  int status = 0;
  bool ended = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    struct pollfd in = {master, POLLIN, 0};
    poll(&in, 1, 20);
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) screen.Feed(buffer, static_cast<size_t>(n));
    if ((run.shown = PercentShown(screen)) >= percent) break;
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  close(master);  // the terminal goes
  for (int waited = 0; !ended && waited < 3000; ++waited) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    ADD_FAILURE() << "the program did not end when its terminal went";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadFileBytes(err);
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
  ASSERT_EQ(0, RunProgram(whole).status);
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

}  // namespace
}  // namespace pixspool::testing
