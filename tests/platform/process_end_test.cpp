// The end of the process: the restore first, then the cause on standard error, then the hook in
// place of the end; a process that really ends with its status. In a child process each.
#include "platform/process_end.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/in_child.h"

namespace pixspool::testing {
namespace {

std::string events;
void NoteRestore() { events += "restore; "; }
struct Ended {
  int status;
};
void ThrowEnded(int status) {
  events += "instead; ";
  throw Ended{status};
}

// What the child wrote to standard error while `body` ran, the body's complaint first.
std::string WithStandardErrorIn(int pipe_end, const std::string& complaint) {
  char buffer[256];
  ssize_t n = read(pipe_end, buffer, sizeof buffer);
  return complaint + "|" + std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(ProcessEndTest, TheRestoreFirstThenTheCauseThenTheHook) {
  EXPECT_EQ("|pixspool: the cause\n", InChild([] {
              int errors[2];
              if (pipe(errors) != 0) return std::string("pipe");
              dup2(errors[1], STDERR_FILENO);
              platform::ProcessEnd end(&NoteRestore, &ThrowEnded);
              std::string complaint;
              try {
                end.End(7, "pixspool: the cause");
              } catch (const Ended& ended) {
                if (ended.status != 7) complaint += "status; ";
              }
              if (events != "restore; instead; ") complaint += "order: " + events;
              return WithStandardErrorIn(errors[0], complaint);
            }));
}

TEST(ProcessEndTest, WithoutAHookTheProcessEndsWithTheStatus) {
  std::fflush(nullptr);  // nothing buffered is written twice by the child's exit
  const pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    platform::ProcessEnd end;
    end.End(42);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(42, WEXITSTATUS(status));
}

}  // namespace
}  // namespace pixspool::testing
