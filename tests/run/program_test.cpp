// The built program on a real pseudo-terminal: its help, its ends, and the terminal it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

struct Outcome {
  std::string terminal;  // what the program wrote on the pseudo-terminal
  std::string out;       // its standard output, when that was not the terminal
  std::string err;
  int status = -1;       // the exit status, or 128 + the signal that ended it
  bool terminal_put_back = false;
};

struct Launch {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // an empty value unsets
  enum { kTerminal, kPipe, kDevFull, kClosedPipe } stdout_to = kTerminal;
  bool stdin_from_null = false;  // standard input /dev/null instead of the terminal
  // Called while the program runs, with its pid, the terminal's master side and its slave side,
  // and what the terminal has received so far; returns true once it has done its part.
  std::function<bool(pid_t, int, int, const std::string&)> while_running;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Reads what `fd` has now; false when nothing came (`open` false when nothing ever will).
bool Drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
  return false;
}

Outcome RunProgram(const Launch& launch) {
  Outcome outcome;
  int master = -1, slave = -1;
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }
  termios before;
  tcgetattr(slave, &before);
  int out_pipe[2] = {-1, -1}, err_pipe[2];
  if (launch.stdout_to == Launch::kPipe && pipe(out_pipe) != 0) ADD_FAILURE() << "pipe";
  if (pipe(err_pipe) != 0) ADD_FAILURE() << "pipe";
  std::string dir_pattern = (fs::temp_directory_path() / "pixspool-run-XXXXXX").string();
  if (mkdtemp(dir_pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    if (launch.stdin_from_null) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    } else {
      dup2(slave, 0);
    }
    if (launch.stdout_to == Launch::kPipe) {
      dup2(out_pipe[1], 1);
    } else if (launch.stdout_to == Launch::kDevFull) {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    } else if (launch.stdout_to == Launch::kClosedPipe) {
      int closed[2];
      if (pipe(closed) != 0) _exit(126);
      close(closed[0]);  // the reader has gone, as `head -1` goes once it has its line
      dup2(closed[1], 1);
    } else {
      dup2(slave, 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd = 3; fd < 64; ++fd) close(fd);
    if (chdir(dir_pattern.c_str()) != 0) _exit(126);
    unsetenv("PIXSHADE");
    unsetenv("PIXSPOOL_PICTURE");
    setenv("TERM", "vt100", 1);
    for (const auto& [name, value] : launch.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv = {const_cast<char*>("pixspool")};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PIXSPOOL_BINARY, argv.data());
    _exit(127);
  }
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);

  bool out_open = out_pipe[0] >= 0, err_open = true, helped = !launch.while_running;
  bool ended = false;
  int wait_status = 0;
  // A bound for a program that hangs; a working one ends in well under a second.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended || out_open || err_open) {
    struct pollfd fds[3] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    if (!out_open) fds[1].fd = -1;
    if (!err_open) fds[2].fd = -1;
    poll(fds, 3, 20);
    if (fds[0].revents & POLLIN) {
      bool open_master = true;
      Drain(master, outcome.terminal, open_master);
    }
    if (out_open && fds[1].revents) Drain(out_pipe[0], outcome.out, out_open);
    if (err_open && fds[2].revents) Drain(err_pipe[0], outcome.err, err_open);
    if (!helped) helped = launch.while_running(pid, master, slave, outcome.terminal);
    if (!ended && waitpid(pid, &wait_status, WNOHANG) == pid) ended = true;
    if (!ended && std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the program did not end; it wrote: " << outcome.terminal;
      kill(pid, SIGKILL);
    }
  }
  for (bool open_master = true; Drain(master, outcome.terminal, open_master);) {
  }
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) outcome.status = 128 + WTERMSIG(wait_status);
  termios after;
  tcgetattr(slave, &after);
  outcome.terminal_put_back = SameSettings(before, after);
  close(master);
  close(slave);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  close(err_pipe[0]);
  fs::remove_all(dir_pattern);
  return outcome;
}

// True once the program has taken the terminal for its run.
bool InRawMode(int slave) {
  termios now;
  return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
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
  Launch launch;
  launch.args = {"-h"};
  launch.stdout_to = Launch::kPipe;
  Outcome run = RunProgram(launch);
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
  Launch launch;
  launch.args = {"-h", "-d31"};
  Outcome run = RunProgram(launch);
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
  Launch launch;
  launch.args = {"-h"};
  launch.env = {{"PIXSPOOL_PICTURE", "@none"}};
  Outcome run = RunProgram(launch);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos,
            run.terminal.find(OnTerminal(std::string(kClear) +
                                         "\r\nERROR   Rainbow Graphics Option (RGO) not detected.\r\n")))
      << run.terminal;
  EXPECT_EQ(std::string::npos, run.terminal.find("PIXSPOOL [-r"));
  EXPECT_TRUE(run.terminal_put_back);
}

TEST(Program, APictureThatCannotBeReadEndsAtOnceWithItsOneLine) {
  std::string pattern = (fs::temp_directory_path() / "pixspool-refused-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "text.png") << "no picture here\n";
  std::ofstream(dir / "huge.pbm") << "P4 9000 9000\n";
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string line;  // standard error, whole
  } cases[] = {
      {{{"PIXSPOOL_PICTURE", "/nonexistent/picture.png"}},
       "pixspool: picture /nonexistent/picture.png: No such file or directory\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "text.png").string()}},
       "pixspool: picture " + (dir / "text.png").string() + ": not a PNG or PNM picture\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "huge.pbm").string()}},
       "pixspool: picture " + (dir / "huge.pbm").string() +
           ": the picture has 9000 x 9000 pixels, more than the 67108864 (8192 x 8192) a picture "
           "may have\n"},
      {{{"PIXSPOOL_PICTURE", (dir / "text.png").string()}, {"PIXSPOOL_FIT", "squash"}},
       "pixspool: PIXSPOOL_FIT squash: not fit, fill or stretch\n"},
  };
  for (const Case& c : cases) {
    Launch launch;
    launch.args = {"-h"};
    launch.env = c.env;
    Outcome run = RunProgram(launch);
    EXPECT_EQ(1, run.status) << c.line;
    EXPECT_EQ(c.line, run.err);
    EXPECT_EQ("", run.terminal) << "nothing drawn, the terminal never taken";
  }
  fs::remove_all(dir);
}

TEST(Program, CtrlCEndsAPictureReadThatTakesLong) {
  // A FIFO that nobody writes: the read of the picture waits for ever, before the terminal is
  // taken, so SIGINT ends the program the usual way.
  std::string pattern = (fs::temp_directory_path() / "pixspool-fifo-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path fifo = fs::path(pattern) / "picture.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Launch launch;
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
  Outcome run = RunProgram(launch);
  EXPECT_EQ(128 + SIGINT, run.status);
  EXPECT_EQ("", run.terminal);
  EXPECT_EQ("", run.err);
  fs::remove_all(pattern);
}

TEST(Program, EndingSignalsPutTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    Launch launch;
    launch.while_running = [sig](pid_t pid, int, int slave, const std::string&) {
      if (!InRawMode(slave)) return false;
      kill(pid, sig);
      return true;
    };
    Outcome run = RunProgram(launch);
    EXPECT_EQ(128 + sig, run.status);
    EXPECT_TRUE(run.terminal_put_back);
    EXPECT_TRUE(EndsWith(run.terminal, kTerminalPutBack));
  }
}

TEST(Program, EndingSignalsShowTheCursorWhenOnlyTheOutputIsATerminal) {
  // With input at its end the options screen would quit at once, so the signal comes during a
  // dump (-g), which takes seconds of pauses, to a printer that is a temporary file.
  std::filesystem::path printer =
      std::filesystem::temp_directory_path() / ("pixspool-signal-" + std::to_string(getpid()));
  Launch launch;
  launch.args = {"-g"};
  launch.env = {{"PIXSPOOL_PRINTER", printer.string()}};
  launch.stdin_from_null = true;
  launch.while_running = [](pid_t pid, int, int, const std::string& shown) {
    if (shown.find("\x1b[?25l") == std::string::npos) return false;  // the cursor is hidden
    kill(pid, SIGTERM);
    return true;
  };
  Outcome run = RunProgram(launch);
  std::filesystem::remove(printer);
  EXPECT_EQ(128 + SIGTERM, run.status);
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_TRUE(EndsWith(run.terminal, kTerminalPutBack));
}

TEST(Program, CtrlCAndSigintDoNotEndTheRun) {
  Launch launch;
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
  Outcome run = RunProgram(launch);
  EXPECT_EQ(0, run.status);
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_TRUE(EndsWith(run.terminal, std::string(kClear) + "\x1b[?25h" + kTerminalPutBack) ||
              EndsWith(run.terminal, kTerminalPutBack));
}

// A failed write to standard output ends with status 2 and says why; a reader that has gone
// (`pixspool -h | head -1`) has had what it wanted, and the help ends quietly with its own status.
TEST(Program, TheHelpIntoAFailingStandardOutput) {
  const struct {
    decltype(Launch::stdout_to) stdout_to;
    int status;
    const char* err;
  } cases[] = {
      {Launch::kDevFull, 2, "pixspool: cannot write to standard output: No space left on device\n"},
      {Launch::kClosedPipe, 0, ""},
  };
  for (const auto& c : cases) {
    Launch launch;
    launch.args = {"-h"};
    launch.stdout_to = c.stdout_to;
    Outcome run = RunProgram(launch);
    EXPECT_EQ(c.status, run.status) << c.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(run.terminal_put_back);
  }
}

}  // namespace
}  // namespace pixspool::testing
