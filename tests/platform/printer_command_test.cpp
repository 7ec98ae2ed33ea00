// A printer command on its own: started with its pipes, its standard error kept for the cause of
// a failure, waited for with a limit, stopped when it will not end, and how its end is told.
#include "platform/printer_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

class PrinterCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }  // as the program's session does
  // An executable shell script `name` in the directory; its path.
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempDir dir_{"command"};
  platform::PrinterCommand command_;
  int input_ = -1;
};

TEST_F(PrinterCommandTest, TheDataReachesTheCommandAndItsEndIsToldWithItsLastLines) {
  const std::string target = (dir_ / "printed").string();
  const std::string lp = Script("lp", "cat > '" + target + "'\necho 'first' >&2\n"
                                          "printf 'lp: \\033[1mno\\tqueue\\n\\nsecond\\nthird\\n' >&2\n"
                                          "exit 3\n");
  ASSERT_EQ(platform::StartPrinterCommand("  " + lp + "  ", command_, input_), 0);
  ASSERT_GE(input_, 0);
  EXPECT_EQ(write(input_, "\x1bPq", 3), 3);
  close(input_);
  int status = -1;
  ASSERT_TRUE(platform::AwaitCommand(command_, 10000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(Read("printed"), "\x1bPq");
  // The last three lines, blank lines left out, control characters shown as '?'.
  EXPECT_EQ(platform::CommandEnd(command_, status, " before taking all the data"),
            "exited with status 3 before taking all the data: lp: ?[1mno queue / second / third");
  platform::ForgetCommand(command_, false);
  EXPECT_EQ(command_.child, -1);
  EXPECT_EQ(command_.errors_fd, -1);
}

TEST_F(PrinterCommandTest, OnlyTheEndOfALongStandardErrorIsKept) {
  const std::string chatter = Script(
      "chatter", "i=0\nwhile [ $i -lt 300 ]; do echo \"line $i of the log\" >&2; i=$((i+1)); done\n"
                 "kill -9 $$\n");
  ASSERT_EQ(platform::StartPrinterCommand(chatter, command_, input_), 0);
  close(input_);
  int status = -1;
  ASSERT_TRUE(platform::AwaitCommand(command_, 10000, status));
  EXPECT_LE(command_.errors_kept, platform::PrinterCommand::kErrorTailSize);
  EXPECT_EQ(platform::CommandEnd(command_, status, ""),
            "was ended by signal 9 (Killed): line 297 of the log / line 298 of the log / line 299 "
            "of the log");
  EXPECT_EQ(platform::CommandEnd(command_, -1, " at the close").rfind("ended unseen at the close", 0), 0u);
  platform::ForgetCommand(command_, false);
}

TEST_F(PrinterCommandTest, ACommandThatCannotBeStartedIsAFailureToStart) {
  std::ofstream(dir_ / "not-executable") << "#!/bin/sh\n";
  const struct {
    std::string command;
    int error;
  } cases[] = {
      {"", ENOENT},
      {"   ", ENOENT},
      {"no-such-command-of-pixspool -d x", ENOENT},
      {(dir_ / "not-executable").string(), EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    platform::PrinterCommand command;
    int input = -1;
    EXPECT_EQ(platform::StartPrinterCommand(c.command, command, input), c.error);
    EXPECT_EQ(input, -1);
    EXPECT_EQ(command.child, -1);
  }
}

TEST_F(PrinterCommandTest, ACommandThatTakesNoDataNeitherBlocksTheWriterNorOutlivesItsStop) {
  const std::string stall = Script("stall", "trap '' TERM\necho $$ > '" + (dir_ / "pid").string() +
                                                "'\nwhile :; do sleep 1; done\n");
  ASSERT_EQ(platform::StartPrinterCommand(stall, command_, input_), 0);
  // Its standard input does not block: a full pipe is EAGAIN at once.
  const std::string chunk(65536, 'x');
  ssize_t written = 0;
  for (int i = 0; i < 64 && written >= 0; ++i) written = write(input_, chunk.data(), chunk.size());
  EXPECT_EQ(written, -1);
  EXPECT_EQ(errno, EAGAIN);
  // The wait ends at its limit, the command not seen to end.
  int status = 12345;
  EXPECT_FALSE(platform::AwaitCommand(command_, 50, status));
  // Stopped: SIGTERM is ignored, so SIGKILL ends it, and it is reaped.
  const pid_t child = command_.child;
  platform::ForgetCommand(command_, true);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "already reaped";
  EXPECT_EQ(errno, ECHILD);
  close(input_);
}

TEST(TrimmedCommandTest, TheWordsJoinedBySingleBlanks) {
  const struct {
    const char* command;
    const char* trimmed;
  } cases[] = {
      {"lp", "lp"},
      {"  lp   -d\tdotmatrix  ", "lp -d dotmatrix"},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::TrimmedCommand(c.command), c.trimmed) << c.command;
}

}  // namespace
}  // namespace pixspool::testing
