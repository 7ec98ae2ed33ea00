// The built pixprint: its inputs (files, standard input, PNG and PNM) and outputs (standard
// output, -o, failing devices), each failure one line and its status; out of memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pixprint_support.h"
#include "support/memory_limits.h"

namespace pixspool::testing {
namespace {

using CommandLineTest = PixprintRunTest;

// Runs the built program in a directory holding a sample picture and judges it from outside, by
// its output bytes, its error line and its exit status. A plain run with a named file gives the
// reference stream that the other ways in and out must match. The later tests make inputs,
// outputs, pipes or memory fail, and expect status 1 with a single line naming the cause.
TEST_F(CommandLineTest, EveryWayInGivesTheSameStream) {
  const ToolRun named = Run({picture_});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out.rfind("\x1bPq", 0), 0u);
  EXPECT_EQ(named.out.substr(named.out.size() - 2), "\x1b\\");
  EXPECT_EQ(Run({}, picture_).out, named.out);
  EXPECT_EQ(Run({"-"}, picture_).out, named.out);
  const ToolRun to_file = Run({"-o", "out.six", picture_});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(ReadFileBytes(dir_.path() / "out.six"), named.out);
  // -o - is standard output.
  EXPECT_EQ(Run({"--output=-", picture_}).out, named.out);
  // The same picture as a PPM prints the same.
  const DotImage grey = ReadDarkPixels(ReadFileBytes(picture_));  // only its size is used
  std::string ppm = "P6\n400 300\n255\n";
  // Each grey value is written three times, as red, green and blue. The streams can be equal only
  // while this formula and the 400 x 300 size agree with the fixture's picture.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) ppm.append(3, static_cast<char>((x * 3 + y) % 256));
  std::ofstream(dir_.path() / "picture.ppm", std::ios::binary) << ppm;
  EXPECT_EQ(grey.width, 400);
  EXPECT_EQ(Run({"picture.ppm"}).out, named.out);
}

TEST_F(CommandLineTest, FailuresNameTheFileAndLeaveNoPartialOutput) {
  // The length of 15 is given because a string built from the literal alone would end at the NUL,
  // after 13 characters.
  std::ofstream(dir_.path() / "notes.txt") << std::string("not a picture\0\n", 15);  // a NUL: not text
  std::ofstream(dir_.path() / "kept.six") << "old contents";
  const std::string whole = ReadFileBytes(picture_);
  std::ofstream(dir_.path() / "cut.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
  fs::create_directory(dir_.path() / "locked");
  // Mode 0500 lets the owner list and enter the directory but not create a file in it.
  chmod((dir_.path() / "locked").c_str(), 0500);
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"missing.png"}, "missing.png: No such file or directory"},
      {{"notes.txt", "-o", "kept.six"}, "notes.txt: not a PNG, PNM, JPEG or GIF picture"},
      {{"cut.png", "-okept.six"}, "cut.png: not a valid PNG file: the file ends too early (truncated)"},
      {{"."}, ".: Is a directory"},
      {{picture_, "-o", "/dev/full"}, "/dev/full: No space left on device"},
      {{picture_, "-o", "nowhere/out.six"}, "nowhere/out.six: No such file or directory"},
      {{"--render", "notes.txt"}, "notes.txt: not a Sixel stream: byte 6Eh at offset 0, before any ESC P q"},
      {{"--render", "-p", "epson", "notes.txt"},
       "notes.txt: not an Epson stream as pixprint writes it: no ESC @ at offset 0"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.line;
    // The whole of standard error is compared, so a second message or a missing newline fails as
    // well.
    EXPECT_EQ(run.err, "pixprint: " + c.line + "\n");
    EXPECT_EQ(run.out, "");
  }
  if (geteuid() != 0) {  // root writes anywhere
    const ToolRun locked = Run({picture_, "-o", "locked/out.six"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.err, "pixprint: locked/out.six: Permission denied\n");
  }
  chmod((dir_.path() / "locked").c_str(), 0700);
  // The file named by -o is untouched, and no temporary file is left beside it.
  EXPECT_EQ(ReadFileBytes(dir_.path() / "kept.six"), "old contents");
  // The list holds just what the test made and the fixture's picture, so a stray output or
  // temporary file would show up here.
  EXPECT_EQ(Files(), (std::vector<std::string>{"cut.png", "kept.six", "locked", "notes.txt", "picture.png"}));
}

TEST_F(CommandLineTest, AFailedStandardOutputIsAFailure) {
  ToolLaunch full;
  full.args = {picture_};
  // Writes to /dev/full fail with ENOSPC, which the program has to notice and report even though
  // the device opens normally.
  full.stdout_path = "/dev/full";
  const ToolRun run = RunTool(full, scratch_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pixprint: standard output: No space left on device\n");
  // A pipe whose reader has gone: a broken pipe, not a silent death by SIGPIPE.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The read end is closed before the fork, so neither process holds a reader and the child's
  // write meets a broken pipe.
  close(fds[0]);
  const std::string err = (scratch_.path() / "pipe-err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    execl(PIXPRINT_BINARY, "pixprint", picture_.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the child without running the test program's own
    // exit handlers, and status 127 fails the check for 1 below.
    _exit(127);
  }
  // The parent's copy of the write end is of no use to it and would otherwise stay open for the
  // rest of the tests.
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // WIFEXITED is false for a process killed by a signal, so a death by SIGPIPE fails here instead
  // of passing for an exit status.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadFileBytes(err), "pixprint: standard output: Broken pipe\n");
}

TEST_F(CommandLineTest, RunningOutOfMemoryIsAFailureNeverAnAbort) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the sanitizer";
  // With exec the shell is replaced by pixprint, so the status seen is that of the program and not
  // one the shell made from it.
  const std::string pixprint = "exec " + Quote(PIXPRINT_BINARY);
  const std::vector<LimitedRun> runs = RunUnderMemoryLimits(
      dir_.path(), pixprint + " --version", pixprint + " picture.png", 1000, 250, 12000);
  bool out_of_memory = false, converted = false;
  for (const LimitedRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.kilobytes) + " KB: " + run.last_error_line);
    // An abort or any other death gives neither 0 nor 1, so it fails at whichever limit it
    // happens.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    if (run.status == 1) {
      EXPECT_EQ(run.last_error_line, "pixprint: out of memory");
    }
    // Both outcomes must turn up somewhere in the series. Without a failure the limits never
    // touched the conversion, and without a success they were all too tight to prove that it
    // works.
    out_of_memory |= run.status == 1;
    converted |= run.status == 0;
  }
  EXPECT_TRUE(converted);
  EXPECT_TRUE(out_of_memory) << "no limit was too small for the conversion";
}

}  // namespace
}  // namespace pixspool::testing
