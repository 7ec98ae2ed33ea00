// A program's top ending on a failure it did not expect: the out-of-memory terminate and the
// exception's one line, each in a child process whose standard error and end the test reads.
#include "platform/top_failure.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace pixspool::platform {
namespace {

struct ChildEnd {
  std::string error_output;
  int wait_status = 0;
};

// Runs `body` in a child with its standard error on a pipe; a body that returns exits with 0.
ChildEnd RunInChild(const std::function<void()>& body) {
  int error[2];
  if (pipe(error) != 0) return {"no pipe", -1};
  // Text still buffered here would be copied by the fork and flushed into the pipe by the child.
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(error[0]);
    dup2(error[1], STDERR_FILENO);
    body();
    std::fflush(stderr);
    // _exit skips the exit handlers and stream flushes inherited from the test program, hence the
    // flush by hand just before.
    _exit(0);
  }
  // While the parent holds a write end open, the read below never sees the end of the stream.
  close(error[1]);
  ChildEnd end;
  char buffer[256];
  // Read to the end before waiting: a child blocked on a full pipe would never exit. Only 0 ends
  // the loop, so a read interrupted by a signal is tried again.
  for (ssize_t n; (n = read(error[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) end.error_output.append(buffer, static_cast<size_t>(n));
  close(error[0]);
  waitpid(pid, &end.wait_status, 0);
  return end;
}

// Its text in the pipe shows whether and when it was called; 99 is no status a case expects.
void WriteRestored() {
  if (write(STDERR_FILENO, "restored\n", 9) < 0) _exit(99);
}

TEST(TopFailureTest, TerminateWithoutAnExceptionIsRunningOutOfMemory) {
  struct Case {
    const char* tag;
    int status;
    void (*restore)();
    const char* expected;
  };
  const std::string long_tag(80, 't');
  const Case cases[] = {
      {"ERROR: ", 1, nullptr, "ERROR: out of memory\n"},
      {"pixspool: ", 2, &WriteRestored, "restored\npixspool: out of memory\n"},
      {"", 3, nullptr, "out of memory\n"},
  };
  for (const Case& c : cases) {
    const ChildEnd end = RunInChild([&] {
      EndOutOfMemoryOnTerminate(c.tag, c.status, c.restore);
      std::terminate();
    });
    ASSERT_TRUE(WIFEXITED(end.wait_status)) << c.tag;
    EXPECT_EQ(WEXITSTATUS(end.wait_status), c.status) << c.tag;
    EXPECT_EQ(end.error_output, c.expected);
  }
  // Of the 80 characters of the tag 64 are kept, and the message after it stays whole.
  const ChildEnd cut = RunInChild([&] {
    EndOutOfMemoryOnTerminate(long_tag, 4);
    std::terminate();
  });
  EXPECT_EQ(cut.error_output, std::string(64, 't') + "out of memory\n");
}

TEST(TopFailureTest, TerminateWithAnExceptionInHandStillAborts) {
  const ChildEnd end = RunInChild([] {
    // The restore function is passed so that the empty output below shows it was not called
    // either.
    EndOutOfMemoryOnTerminate("ERROR: ", 1, &WriteRestored);
    try {
      throw std::runtime_error("lost");
    } catch (...) {
      std::terminate();
    }
  });
  ASSERT_TRUE(WIFSIGNALED(end.wait_status));
  EXPECT_EQ(WTERMSIG(end.wait_status), SIGABRT);
  EXPECT_EQ(end.error_output, "");
}

TEST(TopFailureTest, TheExceptionInHandIsOneTaggedLine) {
  const ChildEnd end = RunInChild([] {
    int status = 0;
    try {
      throw std::bad_alloc();
    } catch (...) {
      status = ReportCurrentException("pixprint: ", 5);
    }
    try {
      throw std::runtime_error("the ink ran dry");
    } catch (...) {
      status += ReportCurrentException("app: ", 1);
    }
    // 5 + 1: each call returns the status it was given. A gtest expectation failing in the child
    // would not reach the parent, so the exit status carries the result.
    if (status != 6) _exit(1);
  });
  EXPECT_EQ(end.wait_status, 0);
  EXPECT_EQ(end.error_output, "pixprint: out of memory\napp: internal failure: the ink ran dry\n");
}

}  // namespace
}  // namespace pixspool::platform
