// The terminal session on a real pseudo-terminal: the run's unbuffered input without echo, the
// line input, the settings put back at the end and at an ending signal. Each case runs in a child
// process, since it takes over standard input and the signals.
#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/in_child.h"

namespace pixspool::testing {
namespace {

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

// The terminal's local and input flags now.
termios ModeOf(int fd) {
  termios mode{};
  tcgetattr(fd, &mode);
  return mode;
}

TEST(TerminalSessionTest, RunInputThenLineInputThenTheSettingsAsTheyWere) {
  EXPECT_EQ("", InChild([] {
              int master, slave;
              if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::string("openpty");
              dup2(slave, STDIN_FILENO);
              const termios before = ModeOf(STDIN_FILENO);
              std::string c;
              c += Expect((before.c_lflag & ICANON) && (before.c_lflag & ECHO) && (before.c_iflag & ICRNL),
                          "a new terminal starts in line mode");
              terminal::BeginSession();
              termios run = ModeOf(STDIN_FILENO);
              c += Expect((run.c_lflag & (ICANON | ECHO | ISIG)) == 0, "unbuffered, no echo, no signals");
              c += Expect((run.c_iflag & (ICRNL | INLCR | IGNCR)) == 0, "RETURN stays CR");
              c += Expect(run.c_cc[VMIN] == 0 && run.c_cc[VTIME] == 0, "reads do not wait");
              c += Expect(run.c_oflag == before.c_oflag, "output processing left as it was");
              terminal::SetLineInputMode(true);
              const termios line = ModeOf(STDIN_FILENO);
              c += Expect((line.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO), "line input echoes");
              c += Expect((line.c_lflag & ISIG) == 0, "Ctrl-C stays a key in line input");
              c += Expect((line.c_iflag & ICRNL) != 0 && line.c_cc[VMIN] == 1, "a line ends at RETURN");
              terminal::SetLineInputMode(false);
              run = ModeOf(STDIN_FILENO);
              c += Expect((run.c_lflag & (ICANON | ECHO | ISIG)) == 0, "back to the run's input");
              terminal::RestoreTerminal();
              const termios after = ModeOf(STDIN_FILENO);
              c += Expect(after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                              after.c_cc[VMIN] == before.c_cc[VMIN],
                          "the settings as they were");
              return c;
            }));
}

TEST(TerminalSessionTest, AnEndingSignalPutsTheTerminalBackAndEndsWith128PlusItsNumber) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const termios before = ModeOf(slave);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      terminal::BeginSession();
      raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
    const termios after = ModeOf(slave);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // The cursor shown and normal rendition, on the terminal that is standard output.
    char shown[64] = {};
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = read(master, shown, sizeof shown - 1);
    EXPECT_EQ(std::string(shown, n > 0 ? static_cast<size_t>(n) : 0), "\x1b[?25h\x1b[0m");
    close(master);
    close(slave);
  }
}

TEST(TerminalSessionTest, WithoutATerminalNothingIsTakenAndAClosedPipeIsNoSignal) {
  EXPECT_EQ("", InChild([] {
              int fds[2];
              if (pipe(fds) != 0) return std::string("pipe");
              dup2(fds[0], STDIN_FILENO);
              terminal::BeginSession();
              terminal::SetLineInputMode(true);  // no terminal: nothing happens
              terminal::RestoreTerminal();
              int out[2];
              if (pipe(out) != 0) return std::string("pipe");
              close(out[0]);
              // SIGPIPE is ignored for the run: the write fails instead of ending the process.
              const ssize_t n = write(out[1], "x", 1);
              return Expect(n == -1 && errno == EPIPE, "a failed write, EPIPE");
            }));
}

}  // namespace
}  // namespace pixspool::testing
