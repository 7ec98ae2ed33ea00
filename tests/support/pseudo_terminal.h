#pragma once
// The built program run on a pseudo-terminal of its own whose other side is the test: what it
// writes there and on its other streams, how it ended, whether it put the terminal back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/time_scale.h"

namespace pixspool::testing {

struct TerminalLaunch {
  std::string binary = PIXSPOOL_BINARY;
  std::vector<std::string> args;  // after the program's name
  // Set in the program's environment after PIXSHADE and PIXSPOOL_PICTURE are unset, TERM set to
  // vt100 and the time scale to kUnwatchedTimeScale; an empty value unsets.
  std::vector<std::pair<std::string, std::string>> env;
  std::filesystem::path dir;  // the working directory; "" a fresh one, removed after
  enum { kTerminal, kPipe, kDevFull, kClosedPipe } stdout_to = kTerminal;
  bool stdin_from_null = false;  // standard input /dev/null instead of the terminal
  struct winsize size = {24, 80, 0, 0};  // rows, columns, and the pixels of the whole window
  // Called while the program runs, with its pid, the terminal's master side and its slave side,
  // and what the terminal has received so far; returns true once it has done its part.
  std::function<bool(pid_t, int, int, const std::string&)> while_running;
  // With false, the pseudo-terminal is not the program's controlling terminal, so no hang-up
  // reaches it when the terminal goes (as under a parent that does not pass the hang-up on).
  bool controlling_terminal = true;
  // With true, the terminal goes (both its sides closed) once while_running has done its part.
  bool terminal_goes_when_helped = false;
  int give_up_seconds = 60;  // a bound for a program that hangs
};

struct TerminalRun {
  std::string terminal;  // what the program wrote on the pseudo-terminal
  std::string out;       // its standard output, when that was not the terminal
  std::string err;
  int status = -1;       // the exit status, or 128 + the signal that ended it
  bool terminal_put_back = false;  // the terminal's settings after as before (false once gone)
};

namespace pseudo_terminal_detail {

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Reads what `fd` has now; false when nothing came (`open` false when nothing ever will).
inline bool Drain(int fd, std::string& into, bool& open) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
  return false;
}

}  // namespace pseudo_terminal_detail

/// Runs the launch to its end (or kills it at `give_up_seconds`, a failure).
inline TerminalRun RunOnTerminal(const TerminalLaunch& launch) {
  using namespace pseudo_terminal_detail;
  TerminalRun outcome;
  int master = -1, slave = -1;
  struct winsize size = launch.size;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }
  termios before;
  tcgetattr(slave, &before);
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (launch.stdout_to == TerminalLaunch::kPipe && pipe(out_pipe) != 0) ADD_FAILURE() << "pipe";
  if (pipe(err_pipe) != 0) ADD_FAILURE() << "pipe";
  TempDir fresh("run");
  const std::filesystem::path dir = launch.dir.empty() ? fresh.path() : launch.dir;

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (launch.controlling_terminal) ioctl(slave, TIOCSCTTY, 0);
    if (launch.stdin_from_null) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    } else {
      dup2(slave, 0);
    }
    if (launch.stdout_to == TerminalLaunch::kPipe) {
      dup2(out_pipe[1], 1);
    } else if (launch.stdout_to == TerminalLaunch::kDevFull) {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    } else if (launch.stdout_to == TerminalLaunch::kClosedPipe) {
      int closed[2];
      if (pipe(closed) != 0) _exit(126);
      close(closed[0]);  // the reader has gone, as `head -1` goes once it has its line
      dup2(closed[1], 1);
    } else {
      dup2(slave, 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd = 3; fd < 64; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("PIXSHADE");
    unsetenv("PIXSPOOL_PICTURE");
    setenv("TERM", "vt100", 1);
    setenv(platform::kTimeScaleVariable, kUnwatchedTimeScale, 1);
    for (const auto& [name, value] : launch.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv = {const_cast<char*>("pixspool")};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(launch.binary.c_str(), argv.data());
    _exit(127);
  }
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);

  bool out_open = out_pipe[0] >= 0, err_open = true, helped = !launch.while_running;
  bool ended = false, gone = false;
  int wait_status = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(launch.give_up_seconds);
  while (!ended || out_open || err_open) {
    struct pollfd fds[3] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    if (gone) fds[0].fd = -1;
    if (!out_open) fds[1].fd = -1;
    if (!err_open) fds[2].fd = -1;
    poll(fds, 3, 20);
    if (fds[0].revents & POLLIN) {
      bool open_master = true;
      Drain(master, outcome.terminal, open_master);
    }
    if (out_open && fds[1].revents) Drain(out_pipe[0], outcome.out, out_open);
    if (err_open && fds[2].revents) Drain(err_pipe[0], outcome.err, err_open);
    if (!helped) {
      helped = launch.while_running(pid, master, slave, outcome.terminal);
      if (helped && launch.terminal_goes_when_helped) {
        close(master);
        close(slave);
        gone = true;
      }
    }
    if (!ended && waitpid(pid, &wait_status, WNOHANG) == pid) ended = true;
    if (!ended && std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the program did not end; it wrote: " << outcome.terminal;
      kill(pid, SIGKILL);
      give_up += std::chrono::seconds(launch.give_up_seconds);
    }
  }
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) outcome.status = 128 + WTERMSIG(wait_status);
  if (!gone) {
    for (bool open_master = true; Drain(master, outcome.terminal, open_master);) {
    }
    termios after;
    tcgetattr(slave, &after);
    outcome.terminal_put_back = SameSettings(before, after);
    close(master);
    close(slave);
  }
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  close(err_pipe[0]);
  return outcome;
}

/// Whether `text` ends with `tail`.
inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// True once the program has taken the terminal for its run.
inline bool InRawMode(int slave) {
  termios now;
  return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
}

}  // namespace pixspool::testing
