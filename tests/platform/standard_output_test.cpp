// The process's standard output and standard error: every byte in order, a failed write ending
// the process with its cause, a closed pipe ending it quietly once asked.
#include "platform/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process_end.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

struct Ended {
  int status = -1;  // exit status, or 128 + the signal
  std::string out, err;
};

// Runs `body` in a child whose standard output is `out_path` (a pipe read back when empty, or
// one whose reader has gone when "closed-pipe") and whose standard error is read back.
template <typename Body>
Ended InChildWithOutput(const std::string& out_path, Body body) {
  TempDir dir;
  const std::string err_path = (dir.path() / "err").string();
  int pipe_fds[2] = {-1, -1};
  if (out_path.empty() || out_path == "closed-pipe") {
    if (pipe(pipe_fds) != 0) return {};
    if (out_path == "closed-pipe") {
      close(pipe_fds[0]);
      pipe_fds[0] = -1;
    }
  }
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);  // as the program's session does
    const int out = pipe_fds[1] >= 0 ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    body();
    _exit(0);
  }
  Ended ended;
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (pipe_fds[0] >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) ended.out.append(buffer, n);
    close(pipe_fds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream err(err_path, std::ios::binary);
  ended.err.assign(std::istreambuf_iterator<char>(err), {});
  return ended;
}

TEST(ProcessStandardOutputTest, EveryWriteArrivesWholeAndInOrder) {
  const Ended ended = InChildWithOutput("", [] {
    platform::ProcessEnd end;
    auto out = platform::MakeProcessStandardOutput(end);
    const std::string big(200000, 'x');  // more than a pipe holds at once
    out->Write("\x1b[2J", 4);
    out->Write(big.data(), big.size());
    out->Write("end", 3);
    platform::ReportError("pixspool: a message");
  });
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "\x1b[2J" + std::string(200000, 'x') + "end");
  EXPECT_EQ(ended.err, "pixspool: a message\n");
}

TEST(ProcessStandardOutputTest, AFailedWriteEndsTheProcessWithStatus2AndItsCause) {
  for (const char* output : {"/dev/full", "closed-pipe"}) {
    SCOPED_TRACE(output);
    const Ended ended = InChildWithOutput(output, [] {
      platform::ProcessEnd end;
      platform::MakeProcessStandardOutput(end)->Write("text", 4);
      platform::ReportError("came back from the failed write");
    });
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err, std::string("pixspool: cannot write to standard output: ") +
                             (output[0] == '/' ? "No space left on device" : "Broken pipe") + "\n");
  }
}

TEST(ProcessStandardOutputTest, AClosedPipeEndsQuietlyWithTheStatusAskedFor) {
  const Ended closed = InChildWithOutput("closed-pipe", [] {
    platform::ProcessEnd end;
    auto out = platform::MakeProcessStandardOutput(end);
    out->EndQuietlyAtClosedPipe(0);
    out->Write("Usage", 5);
    platform::ReportError("came back from the failed write");
  });
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.err, "");
  // Any other failure still ends with its cause.
  const Ended full = InChildWithOutput("/dev/full", [] {
    platform::ProcessEnd end;
    auto out = platform::MakeProcessStandardOutput(end);
    out->EndQuietlyAtClosedPipe(0);
    out->Write("Usage", 5);
  });
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "pixspool: cannot write to standard output: No space left on device\n");
}

TEST(ProcessStandardOutputTest, NoWindowSizeWithoutATerminal) {
  const Ended ended = InChildWithOutput("", [] {
    platform::ProcessEnd end;
    int rows = -1, columns = -1;
    if (platform::MakeProcessStandardOutput(end)->WindowSize(rows, columns) || rows != -1 ||
        columns != -1)
      platform::ReportError("a size for a pipe");
  });
  EXPECT_EQ(ended.err, "");
}

}  // namespace
}  // namespace pixspool::testing
