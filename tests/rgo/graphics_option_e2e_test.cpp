// The real program against the emulated option's "not fitted" and picture settings.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Starts the built program in a child process with a chosen picture setting, then checks its exit
// status and the text it printed. RunProgram does the forking and gathers the output through a
// pipe; the tests only compare the result.
struct RunResult {
  std::string out;
  int status = -1;
};

// Runs the program with `args`, PIXSPOOL_PICTURE set to `picture`, standard input from
// /dev/null; collects standard output and the exit status.
RunResult RunProgram(const std::string& picture, const std::vector<std::string>& args) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    setenv("PIXSPOOL_PICTURE", picture.c_str(), 1);
    // Removed so that a value inherited from the caller's environment cannot change the outcome.
    unsetenv("PIXSHADE");
    std::vector<char*> argv = {const_cast<char*>(PIXSPOOL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PIXSPOOL_BINARY, argv.data());
    // Reached only when execv fails; _exit skips the parent's exit handlers and buffered output
    // copied by fork.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop would never see end of file.
  close(pipe_fds[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after draining, because a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  // An abnormal end stays apart from exit codes: death by signal 9 gives 1009.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
  return result;
}

const char kNotDetected[] =
    "\r\n"
    "ERROR   Rainbow Graphics Option (RGO) not detected.\r\n"
    "        If you have an RGO installed, check it for faults.\r\n"
    "        Halting PIXSPOOL\r\n";

TEST(OptionDetectionEndTest, NotFittedEndsWithTheNotDetectedLines) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-h"}}) {
    RunResult r = RunProgram("@none", args);
    EXPECT_EQ(r.status, 1) << r.out;
    // The screen is cleared first; the lines follow.
    size_t at = r.out.find(kNotDetected);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching only the text before the message proves the clear came first.
    EXPECT_NE(r.out.substr(0, at).find("\x1b[2J"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PIXSPOOL V4.2"), std::string::npos);
  }
}

TEST(OptionDetectionEndTest, WithAPictureHelpIsPrinted) {
  for (const char* picture : {"", "@medium"}) {
    RunResult r = RunProgram(picture, {"-h"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("not detected"), std::string::npos) << r.out;
    // Position 0 means nothing, not even a screen clear, precedes the help.
    EXPECT_EQ(r.out.find("PIXSPOOL [-r [{1|2}]] [-s [{s|l}]] [-f [<filespec>]]\r\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("\r\n    -dnn shows the picture   :         nn = display time (secs)\r\n"),
              std::string::npos);
  }
}

}  // namespace
