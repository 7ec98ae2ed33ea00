// pixprint's output: the streamed output in-process (nothing in place before the commit, nothing
// left by an abandon, a pipe sent what was buffered, the causes of failures), and the built
// program's -o through replaced files, links and FIFOs.
#include "pixprint/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pixprint_support.h"
#include "support/pty_printer.h"

namespace pixspool::testing {
namespace {

class StreamedOutputTest : public ::testing::Test {
 protected:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  platform::Status Write(pixprint::StreamedOutput& out, const std::string& bytes) {
    return out.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  TempDir dir_{"output"};
};

TEST_F(StreamedOutputTest, TheFileTakesItsPlaceWholeOnlyAtTheCommit) {
  const std::string target = (dir_.path() / "out.six").string();
  std::ofstream(target) << "old";
  // Pieces around the size of the buffer: small, larger than it, nearly it, small.
  const std::string pieces[] = {std::string(10, 'a'), std::string(70000, 'b'),
                                std::string(65530, 'c'), std::string(5, 'd')};
  pixprint::StreamedOutput out;
  ASSERT_TRUE(out.Open(target).Ok());
  std::string whole;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(Write(out, piece).Ok());
    whole += piece;
  }
  EXPECT_EQ(ReadFileBytes(target), "old") << "nothing in place before the commit";
  EXPECT_EQ(Files().size(), 2u) << "the output under a name of its own beside it";
  ASSERT_TRUE(out.Commit().Ok());
  EXPECT_TRUE(ReadFileBytes(target) == whole);
  EXPECT_EQ(Files(), std::vector<std::string>{"out.six"});
}

TEST_F(StreamedOutputTest, AnAbandonedOrForgottenOutputLeavesNothingBehind) {
  const std::string kept = (dir_.path() / "kept.six").string();
  std::ofstream(kept) << "old";
  {
    pixprint::StreamedOutput out;
    ASSERT_TRUE(out.Open(kept).Ok());
    ASSERT_TRUE(Write(out, std::string(100000, 'x')).Ok());
    out.Abandon();
  }
  {
    pixprint::StreamedOutput out;  // neither committed nor abandoned
    ASSERT_TRUE(out.Open((dir_.path() / "new.six").string()).Ok());
    ASSERT_TRUE(Write(out, "\x1bPq").Ok());
  }
  EXPECT_EQ(ReadFileBytes(kept), "old");
  EXPECT_EQ(Files(), std::vector<std::string>{"kept.six"});
}

TEST_F(StreamedOutputTest, APipeIsSentWhatWasBufferedWhenAbandoned) {
  const std::string fifo = (dir_.path() / "out.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  pixprint::StreamedOutput out;
  ASSERT_TRUE(out.Open(fifo).Ok());
  ASSERT_TRUE(Write(out, "\x1bPq#1").Ok());
  out.Abandon();
  char read_back[16] = {};
  EXPECT_EQ(read(reader, read_back, sizeof read_back), 5);
  EXPECT_EQ(std::string(read_back), "\x1bPq#1");
  close(reader);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << "a FIFO stays one";
}

TEST_F(StreamedOutputTest, FailuresCarryTheirErrorNumberAndCause) {
  signal(SIGPIPE, SIG_IGN);
  {
    pixprint::StreamedOutput out;
    const platform::Status opened = out.Open((dir_.path() / "nowhere/out.six").string());
    EXPECT_EQ(opened, ENOENT);
    EXPECT_EQ(opened.cause, "No such file or directory");
  }
  {
    // A device is opened as it is; the buffered bytes fail when they are handed on.
    pixprint::StreamedOutput out;
    ASSERT_TRUE(out.Open("/dev/full").Ok());
    EXPECT_TRUE(Write(out, "12345").Ok());
    const platform::Status committed = out.Commit();
    EXPECT_EQ(committed, ENOSPC);
    EXPECT_EQ(committed.cause, "No space left on device");
  }
  const platform::Status whole = pixprint::WriteOutput("/dev/full", std::vector<uint8_t>(10, 'x'));
  EXPECT_FALSE(whole.Ok());
  EXPECT_EQ(whole, ENOSPC);
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(StreamedOutputTest, OnlyAFifoIsNamedAsOneThatNothingReads) {
  const std::string fifo = (dir_.path() / "out.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_.path() / "link");
  std::ofstream(dir_.path() / "plain") << "";
  const std::string nobody = "No such device or address (a FIFO that nothing reads)";
  EXPECT_EQ(pixprint::OutputFailure(fifo, ENXIO), nobody);
  EXPECT_EQ(pixprint::OutputFailure((dir_.path() / "link").string(), ENXIO), nobody);
  EXPECT_EQ(pixprint::OutputFailure((dir_.path() / "plain").string(), ENXIO), "No such device or address");
  EXPECT_EQ(pixprint::OutputFailure(fifo, EPIPE), "Broken pipe");
  pixprint::StreamedOutput out;
  const platform::Status opened = out.Open(fifo);
  EXPECT_EQ(opened, ENXIO);
  EXPECT_EQ(opened.cause, nobody);
}

// A serial printer's line (a pseudo-terminal, which in its default mode turns LF into CR LF)
// gets the bytes as they are, and its settings back after.
TEST_F(StreamedOutputTest, ATerminalDeviceGetsLfAsLf) {
  PtyPrinter printer(4'000'000);
  ASSERT_TRUE(printer.Ok());
  const std::string bytes = "line\nline\r\n\f";
  pixprint::StreamedOutput out;
  ASSERT_TRUE(out.Open(printer.LinePath()).Ok());
  ASSERT_TRUE(Write(out, bytes).Ok());
  ASSERT_TRUE(out.Commit().Ok());
  ASSERT_TRUE(printer.WaitForBytes(bytes.size(), 10));
  EXPECT_EQ(printer.Received(), bytes);
  const int line = open(printer.LinePath().c_str(), O_RDONLY | O_NOCTTY);
  struct termios settings;
  ASSERT_EQ(tcgetattr(line, &settings), 0);
  close(line);
  EXPECT_NE(settings.c_oflag & OPOST, 0u);
}

using OutputTest = PixprintRunTest;

TEST_F(OutputTest, ASerialPrintersLineGetsTheStreamUnchanged) {
  PtyPrinter printer(4'000'000);
  ASSERT_TRUE(printer.Ok());
  const std::string stream = Run({picture_, "-s", "page"}).out;
  // A PNG begins with CR LF and LF: the render's page too goes out as it is.
  const std::string page = (dir_.path() / "page.six").string();
  ASSERT_EQ(Run({picture_, "-s", "page", "-o", page}).status, 0);
  const std::string png = Run({"--render", page}).out;
  ASSERT_NE(png.find('\n'), std::string::npos);
  ToolRun run = Run({picture_, "-s", "page", "-o", printer.LinePath()});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"--render", page, "-o", printer.LinePath()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(printer.WaitForBytes(stream.size() + png.size(), 20)) << printer.ReceivedCount();
  EXPECT_TRUE(printer.Received() == stream + png);
}

TEST_F(OutputTest, AReplacedFileKeepsItsModeAndItsLinks) {
  std::ofstream(dir_.path() / "out.six") << "old";
  chmod((dir_.path() / "out.six").c_str(), 0640);
  ASSERT_EQ(Run({picture_, "-o", "out.six"}).status, 0);
  struct stat about;
  ASSERT_EQ(stat((dir_.path() / "out.six").c_str(), &about), 0);
  EXPECT_EQ(about.st_mode & 0777, 0640u);
  EXPECT_NE(ReadFileBytes(dir_.path() / "out.six"), "old");
  // Through a symbolic link: the link stays, the file it leads to gets the output.
  fs::create_symlink("out.six", dir_.path() / "link.six");
  std::ofstream(dir_.path() / "out.six") << "old";
  ASSERT_EQ(Run({picture_, "-o", "link.six"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.six"));
  EXPECT_EQ(ReadFileBytes(dir_.path() / "out.six"), Run({picture_}).out);
}

TEST_F(OutputTest, ALinkToNothingYetGetsItsFileAndStaysALink) {
  const std::string stream = Run({picture_}).out;
  fs::create_directory(dir_.path() / "sub");
  struct Case {
    std::string link, target;  // the target as the link holds it
    std::string written;       // where the output lands, from the test's directory
  } cases[] = {
      {"dangling.six", "new.six", "new.six"},
      {"sub/up.six", "../from-sub.six", "from-sub.six"},
      {"absolute.six", (dir_.path() / "sub/absolute-target.six").string(), "sub/absolute-target.six"},
      {"chain.six", "dangling.six", "new.six"},  // a link to a link, now to a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.target, dir_.path() / c.link);
    const ToolRun run = Run({picture_, "-o", c.link});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir_.path() / c.link));
    EXPECT_EQ(fs::read_symlink(dir_.path() / c.link), c.target);
    EXPECT_TRUE(ReadFileBytes(dir_.path() / c.written) == stream);
    fs::remove(dir_.path() / c.written);
  }
  // Links that lead round are refused, and stay as they were.
  fs::create_symlink("round-b.six", dir_.path() / "round-a.six");
  fs::create_symlink("round-a.six", dir_.path() / "round-b.six");
  const ToolRun round = Run({picture_, "-o", "round-a.six"});
  EXPECT_EQ(round.status, 1);
  EXPECT_EQ(round.err, "pixprint: round-a.six: Too many levels of symbolic links\n");
  EXPECT_EQ(fs::read_symlink(dir_.path() / "round-a.six"), "round-b.six");
}

TEST_F(OutputTest, AFifoIsWrittenWhileReadAndRefusedAtOnceWhenNot) {
  ASSERT_EQ(mkfifo((dir_.path() / "out.fifo").c_str(), 0600), 0);
  fs::create_symlink("out.fifo", dir_.path() / "fifo-link");
  // Nothing reads it: the run ends at once (it is given five seconds) with the cause named.
  for (const char* name : {"out.fifo", "fifo-link"}) {
    SCOPED_TRACE(name);
    ToolLaunch launch;
    launch.args = {picture_, "-o", name};
    launch.dir = dir_.path();
    const pid_t pid = StartTool(launch, scratch_.path(), 1);
    int status = 0;
    for (int waited = 0; waited < 500 && waitpid(pid, &status, WNOHANG) == 0; ++waited) usleep(10000);
    if (kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "pixprint still waits for a reader after five seconds";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(ReadFileBytes(scratch_.path() / "err1"),
              "pixprint: " + std::string(name) + ": No such device or address (a FIFO that nothing reads)\n");
  }
  // With a reader, the stream goes straight to it.
  const std::string read_back = (scratch_.path() / "read-back").string();
  const pid_t reader = fork();
  if (reader == 0) {
    const int in = open((dir_.path() / "out.fifo").c_str(), O_RDONLY);
    const int out = open(read_back.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char buffer[65536];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
      if (write(out, buffer, static_cast<size_t>(n)) != n) _exit(1);
    _exit(0);
  }
  // The reader may not have opened its end yet: the run is tried again until it has.
  ToolRun run;
  for (int tries = 0; tries < 500; ++tries) {
    run = Run({picture_, "-o", "out.fifo"});
    if (run.status == 0) break;
    usleep(10000);
  }
  EXPECT_EQ(run.status, 0) << run.err;
  if (run.status != 0) kill(reader, SIGKILL);  // no writer ever came
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(ReadFileBytes(read_back) == Run({picture_}).out);
  EXPECT_EQ(fs::status(dir_.path() / "out.fifo").type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace pixspool::testing
