// The POSIX files, printer and printer commands behind the DOS names.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstring>
#include <string>

#include "support/fakes.h"
#include "support/pty_printer.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh directory that is also the current one while the test runs.
class InTempDirectory : public InTempDirectoryTest {
 protected:
  InTempDirectory() : InTempDirectoryTest("files") {}
  void Touch(const fs::path& path, const std::string& text = "old") { std::ofstream(dir_ / path) << text; }
  // An executable shell script `name` in the directory; its path.
  std::string Script(const std::string& name, const std::string& body) {
    fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  FakeEnvironment environment_;
};

class PosixFilesTest : public InTempDirectory {
 protected:
  platform::PosixDosFiles files_{environment_};
  // Creates, writes and closes `name`; the first non-zero result and where it came.
  struct Outcome {
    char stage;  // 'o' open, 'w' write, 'c' close, '-' none
    int result;
  };
  Outcome WriteThrough(const std::string& name, const std::string& bytes) {
    int handle = -1;
    if (int r = files_.Create(name, handle).error) return {'o', r};
    int w = files_.Write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).error;
    int c = files_.Close(handle).error;
    if (w) return {'w', w};
    if (c) return {'c', c};
    return {'-', 0};
  }
};

TEST_F(PosixFilesTest, DiskFilesAreBufferedAndEmptiedOnCreation) {
  Touch("out.six", std::string(10000, 'z'));
  int handle = -1;
  ASSERT_EQ(0, files_.Create("OUT.SIX", handle));
  EXPECT_EQ(0u, fs::file_size(dir_ / "out.six"));
  std::string data(4096 + 100, 'a');
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>(data.data()), 50));
  EXPECT_EQ(0u, fs::file_size(dir_ / "out.six"));  // still in the buffer
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>(data.data()) + 50, data.size() - 50));
  EXPECT_EQ(4096u, fs::file_size(dir_ / "out.six"));  // one full buffer handed on
  ASSERT_EQ(0, files_.Close(handle));
  EXPECT_EQ(data, ReadFile(dir_ / "out.six"));
  EXPECT_FALSE(fs::exists(dir_ / "OUT.SIX") && !fs::equivalent(dir_ / "OUT.SIX", dir_ / "out.six"));
  EXPECT_EQ(EBADF, files_.Close(handle));
  EXPECT_EQ(EBADF, files_.Write(handle, reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(PosixFilesTest, FailuresAreResults) {
  fs::create_directory(dir_ / "adir");
  struct Case {
    const char* name;
    char stage;
    int result;
  };
  const Case kCases[] = {
      {"/dev/full", 'w', ENOSPC},          // a device: the write fails at once
      {"\\DEV\\FULL", 'w', ENOSPC},
      {"adir", 'o', EISDIR},
      {"NOSUCH\\OUT.SIX", 'o', ENOENT},
      {"/dev/null", '-', 0},
  };
  for (const Case& c : kCases) {
    Outcome got = WriteThrough(c.name, "ESC P q");
    EXPECT_EQ(c.stage, got.stage) << c.name;
    EXPECT_EQ(c.result, got.result) << c.name;
  }
}

TEST_F(PosixFilesTest, ThePrinterSetting) {
  std::string target = (dir_ / "printed").string();
  std::string bytes = "\x1bPq#0!10~-\x1b\\";
  struct Case {
    std::string setting;
    char stage;
    int result;  // -1: any non-zero
    bool lands;  // the bytes reach `target`
  };
  const Case kCases[] = {
      {target, '-', 0, true},
      {"|dd status=none of=" + target, '-', 0, true},
      {"|  dd   status=none   of=" + target + "  ", '-', 0, true},
      {"|no-such-command-of-pixspool", 'o', ENOENT, false},
      {"|", 'o', ENOENT, false},
      {"|" + target, 'o', -1, false},        // not executable
      {"|dd status=none of=/dev/full", 'c', -1, false},  // the command fails, exits non-zero
      {(dir_ / "no" / "dir").string(), 'o', ENOENT, false},
      {"/dev/no-such-printer-of-pixspool", 'o', ENOENT, false},
      {"/dev/null", '-', 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    fs::remove(target);
    if (c.setting != target) Touch("printed", "untouched");
    environment_.Set("PIXSPOOL_PRINTER", c.setting);
    Outcome got = WriteThrough("PRN", bytes);
    EXPECT_EQ(c.stage, got.stage);
    if (c.result >= 0) {
      EXPECT_EQ(c.result, got.result);
    } else {
      EXPECT_NE(0, got.result);
    }
    if (c.lands) {
      EXPECT_EQ(bytes, ReadFile(target));
    }
  }
}

TEST_F(PosixFilesTest, ACommandThatQuitsEarlyIsAWriteFailure) {
  // The program ignores SIGPIPE for its whole run.
  signal(SIGPIPE, SIG_IGN);
  environment_.Set("PIXSPOOL_PRINTER", "|true");
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  std::string chunk(65536, 'x');
  platform::Status result;
  // Once `true` has gone, the pipe has no reader; a pipe holds far less than this.
  for (int i = 0; i < 64 && result == 0; ++i)
    result = files_.Write(handle, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
  EXPECT_EQ(EPIPE, result);
  files_.Close(handle);
}

// A slot used again: a printer command opened where a disk file was gets every write at once,
// waiting while the command reads nothing yet, never a disk file's buffer handed on without
// waiting.
TEST_F(PosixFilesTest, APrinterCommandInTheSlotOfADiskFileGetsEveryWriteAtOnce) {
  signal(SIGPIPE, SIG_IGN);
  int disk = -1;
  ASSERT_EQ(0, files_.Create("OUT.SIX", disk));
  ASSERT_EQ(0, files_.Close(disk));
  const std::string target = (dir_ / "printed").string();
  environment_.Set("PIXSPOOL_PRINTER", "|" + Script("late", "sleep 0.5\nexec cat > '" + target + "'\n"));
  int printer = -1;
  ASSERT_EQ(0, files_.Create("PRN", printer));
  ASSERT_EQ(disk, printer);  // the same slot
  const std::string data(256 * 1024, 'x');  // far more than a pipe holds before the command reads
  EXPECT_EQ(0, files_.Write(printer, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  EXPECT_EQ(0, files_.Close(printer));
  EXPECT_EQ(data.size(), ReadFile(target).size());
}

// PIXSPOOL_PRINTER naming a regular file: the printer is a device to the program, whose every
// write is handed to the system at once, not held in a disk file's buffer.
TEST_F(PosixFilesTest, APrinterThatIsARegularFileGetsEveryWriteAtOnce) {
  const std::string target = (dir_ / "printer.out").string();
  environment_.Set("PIXSPOOL_PRINTER", target);
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>("\x1bPq"), 3));
  EXPECT_EQ("\x1bPq", ReadFile(target));
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>("\x1b\\"), 2));
  EXPECT_EQ("\x1bPq\x1b\\", ReadFile(target));
  EXPECT_EQ(0, files_.Close(handle));
}

// A printer that stops taking data: with a timeout of one second, every wait ends. The alarm
// ends a test that hangs.
class StallingPrinterTest : public PosixFilesTest {
 protected:
  void SetUp() override {
    PosixFilesTest::SetUp();
    signal(SIGPIPE, SIG_IGN);
    environment_.Set("PIXSPOOL_PRINTER_TIMEOUT", "1");
    alarm(60);
  }
  void TearDown() override {
    alarm(0);
    PosixFilesTest::TearDown();
  }
  // Writes far more than a pipe holds, until a write fails; that write's result.
  platform::Status WriteUntilFailure(int handle) {
    std::string chunk(65536, 'x');
    for (int i = 0; i < 64; ++i)
      if (platform::Status r =
              files_.Write(handle, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
          !r.Ok())
        return r;
    return {};
  }
  // The process id a script wrote to `file`; whether that process is still there.
  bool StillRunning(const std::string& file) {
    std::string pid = ReadFile(dir_ / file);
    return !pid.empty() && kill(std::stoi(pid), 0) == 0;
  }
};

TEST_F(StallingPrinterTest, ACommandThatNeverReadsFailsTheWriteAndIsStopped) {
  environment_.Set("PIXSPOOL_PRINTER", "|" + Script("stall", "echo $$ > stall.pid\nexec sleep 1000\n"));
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  const platform::Status failure = WriteUntilFailure(handle);
  EXPECT_EQ(ETIMEDOUT, failure);
  EXPECT_EQ("printer command \"" + (dir_ / "stall").string() + "\" took no data for 1 second",
            failure.cause);
  EXPECT_FALSE(StillRunning("stall.pid"));
  files_.Close(handle);
}

// A watch on a pipe of the test's own: it gives the wait up once a byte has come.
class PipeWatch final : public platform::WaitWatch {
 public:
  PipeWatch() {
    if (pipe(fds_) != 0) ADD_FAILURE() << "pipe";
  }
  ~PipeWatch() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int Descriptor() override { return fds_[0]; }
  bool GivesUp() override {
    char byte;
    ++looks;
    return read(fds_[0], &byte, 1) == 1 && byte == '!';
  }
  void Send(const char* bytes) {
    if (write(fds_[1], bytes, std::strlen(bytes)) < 0) ADD_FAILURE() << "write";
  }
  int looks = 0;

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(StallingPrinterTest, AWatchGivesUpTheWaitAndTheCommandIsStopped) {
  environment_.Set("PIXSPOOL_PRINTER_TIMEOUT", "30");
  environment_.Set("PIXSPOOL_PRINTER", "|" + Script("stall", "echo $$ > stall.pid\nexec sleep 1000\n"));
  PipeWatch watch;
  watch.Send("a!");  // one byte that does not give up, then one that does
  files_.WatchDuringWaits(&watch);
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  const auto started = std::chrono::steady_clock::now();
  const platform::Status failure = WriteUntilFailure(handle);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(ECANCELED, failure);
  EXPECT_EQ("printer command \"" + (dir_ / "stall").string() + "\" was given up while it took no data",
            failure.cause);
  EXPECT_EQ(2, watch.looks);
  EXPECT_FALSE(StillRunning("stall.pid"));
  EXPECT_TRUE(files_.Close(handle).Ok());
  files_.WatchDuringWaits(nullptr);
}

TEST_F(StallingPrinterTest, AWatchGivesUpTheCloseThatWaitsForTheCommandToEnd) {
  environment_.Set("PIXSPOOL_PRINTER_TIMEOUT", "30");
  environment_.Set("PIXSPOOL_PRINTER", "|" + Script("stall", "echo $$ > stall.pid\nexec sleep 1000\n"));
  PipeWatch watch;
  files_.WatchDuringWaits(&watch);
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  const std::string line = "a line the pipe holds";
  ASSERT_TRUE(files_.Write(handle, reinterpret_cast<const uint8_t*>(line.data()), line.size()).Ok());
  watch.Send("!");
  const auto started = std::chrono::steady_clock::now();
  const platform::Status closed = files_.Close(handle);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(ECANCELED, closed);
  EXPECT_EQ("printer command \"" + (dir_ / "stall").string() + "\" was given up before it ended",
            closed.cause);
  EXPECT_FALSE(StillRunning("stall.pid"));
  files_.WatchDuringWaits(nullptr);
}

TEST_F(StallingPrinterTest, AFifoWhoseReaderNeverReadsFailsTheWrite) {
  environment_.Set("PIXSPOOL_PRINTER_TIMEOUT", "2");
  std::string fifo = (dir_ / "printer.fifo").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  environment_.Set("PIXSPOOL_PRINTER", fifo);
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  const platform::Status failure = WriteUntilFailure(handle);
  EXPECT_EQ(ETIMEDOUT, failure);
  EXPECT_EQ("printer \"" + fifo + "\" took no data for 2 seconds", failure.cause);
  files_.Close(handle);
  close(reader);
}

// A serial printer on a terminal line (a pseudo-terminal in its default mode, which turns LF
// into CR LF): the bytes go as they are; while the printer holds the line with XOFF, the write
// waits for it only as long as the timeout.
TEST_F(StallingPrinterTest, ASerialPrintersLineGetsLfAsLfAndItsXoffIsAWait) {
  PtyPrinter printer(4'000'000);
  ASSERT_TRUE(printer.Ok());
  environment_.Set("PIXSPOOL_PRINTER", printer.LinePath());
  const std::string bytes = "line\nline\r\n";
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(printer.WaitForBytes(bytes.size(), 10));
  EXPECT_EQ(printer.Received(), bytes);
  printer.SetSendsXon(false);
  const platform::Status failure = WriteUntilFailure(handle);
  EXPECT_TRUE(printer.Holding());
  EXPECT_EQ(ETIMEDOUT, failure);
  EXPECT_EQ("printer \"" + printer.LinePath() + "\" took no data for 1 second", failure.cause);
  EXPECT_EQ(printer.Overrun(), 0u);
  files_.Close(handle);
}

TEST_F(StallingPrinterTest, AFifoWithNoReaderIsAnOpenFailure) {
  ASSERT_EQ(0, mkfifo((dir_ / "out.six").c_str(), 0600));
  environment_.Set("PIXSPOOL_PRINTER", (dir_ / "out.six").string());
  for (const char* name : {"OUT.SIX", "PRN"}) {
    SCOPED_TRACE(name);
    int handle = -1;
    const platform::Status failure = files_.Create(name, handle);
    EXPECT_EQ(ENXIO, failure);
    EXPECT_NE(std::string::npos, failure.cause.find("(a FIFO that nothing reads)"))
        << failure.cause;
  }
}

TEST_F(StallingPrinterTest, TheCloseWaitsForTheCommandOnlyAsLongAsTheTimeout) {
  environment_.Set("PIXSPOOL_PRINTER",
                   "|" + Script("linger", "cat > /dev/null\necho $$ > linger.pid\nexec sleep 1000\n"));
  int handle = -1;
  ASSERT_EQ(0, files_.Create("PRN", handle));
  ASSERT_EQ(0, files_.Write(handle, reinterpret_cast<const uint8_t*>("\x1bPq\x1b\\"), 5));
  const platform::Status failure = files_.Close(handle);
  EXPECT_EQ(ETIMEDOUT, failure);
  EXPECT_EQ("printer command \"" + (dir_ / "linger").string() + "\" did not end within 1 second",
            failure.cause);
  EXPECT_FALSE(StillRunning("linger.pid"));
}

TEST_F(StallingPrinterTest, TheTimeoutSetting) {
  const std::pair<const char*, int> kCases[] = {
      {"2", 2},    {"86400", 86400}, {"00007", 7}, {"", 30},      {"0", 30},      {"-1", 30},
      {"1.5", 30}, {"x", 30},        {" 5", 30},   {"86401", 30}, {"999999", 30},
  };
  for (const auto& [setting, seconds] : kCases) {
    environment_.Set("PIXSPOOL_PRINTER_TIMEOUT", setting);
    EXPECT_EQ(seconds, platform::PrinterTimeoutSeconds(environment_)) << setting;
  }
  environment_.Unset("PIXSPOOL_PRINTER_TIMEOUT");
  EXPECT_EQ(30, platform::PrinterTimeoutSeconds(environment_));
}

// The cause of each failure, as the failed result names it.
TEST_F(PosixFilesTest, TheCauseOfAFailure) {
  signal(SIGPIPE, SIG_IGN);
  std::string refuse =
      Script("refuse", "echo 'lp: Destination \"x\" is not accepting jobs' >&2\nexit 1\n");
  std::string chatter =
      Script("chatter",
             "cat > /dev/null\nfor i in $(seq 1 200); do echo \"line $i of the log\" >&2; done\n"
             "printf 'last \\033[2J\\twords\\n\\n' >&2\nkill -9 $$\n");
  std::string quiet = Script("quiet", "cat > /dev/null\nexit 3\n");
  struct Case {
    std::string setting;
    std::string name;
    size_t bytes;  // written before the close
    char stage;
    std::string cause;
  };
  const Case kCases[] = {
      {"|no-such-command-of-pixspool", "PRN", 10, 'o',
       "cannot start printer command \"no-such-command-of-pixspool\": No such file or directory"},
      {"/dev/full", "PRN", 10, 'w',
       "cannot write to printer \"/dev/full\": No space left on device"},
      {"", "/dev/full", 10, 'w', "cannot write to \"/dev/full\": No space left on device"},
      {"", "NOSUCH\\OUT.SIX", 10, 'o', "cannot open \"NOSUCH/OUT.SIX\": No such file or directory"},
      {"|" + refuse, "PRN", 4 << 20, 'w',
       "printer command \"" + refuse +
           "\" exited with status 1 before taking all the data: lp: Destination \"x\" is not "
           "accepting jobs"},
      {"|" + quiet, "PRN", 10, 'c', "printer command \"" + quiet + "\" exited with status 3"},
      {"|" + chatter + "  ", "PRN", 10, 'c',
       "printer command \"" + chatter +
           "\" was ended by signal 9 (Killed): line 199 of the log / line 200 of the log / last "
           "?[2J words"},
  };
  // None of the commands' messages reach the program's own standard error.
  fflush(stderr);
  int saved_stderr = dup(2);
  int captured = open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(captured, 2);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting + " " + c.name);
    if (!c.setting.empty()) environment_.Set("PIXSPOOL_PRINTER", c.setting);
    int handle = -1;
    char stage = '-';
    platform::Status failure = files_.Create(c.name, handle);
    if (!failure.Ok()) {
      stage = 'o';
    } else {
      std::string data(c.bytes, 'x');
      failure = files_.Write(handle, reinterpret_cast<const uint8_t*>(data.data()), data.size());
      if (!failure.Ok()) stage = 'w';
      platform::Status closed = files_.Close(handle);
      if (!closed.Ok() && stage == '-') {
        stage = 'c';
        failure = closed;
      }
    }
    EXPECT_EQ(c.stage, stage);
    EXPECT_EQ(c.cause, failure.cause);
  }
  dup2(saved_stderr, 2);
  close(saved_stderr);
  close(captured);
  EXPECT_EQ("", ReadFile(dir_ / "stderr"));
}

TEST_F(PosixFilesTest, FreeKilobytesOfTheDirectoryThatHoldsTheName) {
  struct statvfs here;
  ASSERT_EQ(0, statvfs(".", &here));
  double expected = static_cast<double>(here.f_bavail) * here.f_frsize / 1024.0;
  // Other processes share the file system; a few megabytes of slack.
  EXPECT_NEAR(expected, files_.FreeKilobytes("OUT.SIX"), 8192);
  EXPECT_NEAR(expected, files_.FreeKilobytes("C:OUT.SIX"), 8192);
  struct statvfs shm;
  if (statvfs("/dev/shm", &shm) == 0 && shm.f_fsid != here.f_fsid) {
    double in_shm = static_cast<double>(shm.f_bavail) * shm.f_frsize / 1024.0;
    EXPECT_NEAR(in_shm, files_.FreeKilobytes("\\DEV\\SHM\\OUT.SIX"), 8192);
  }
}

}  // namespace
}  // namespace pixspool::testing
