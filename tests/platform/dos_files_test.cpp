// DOS names on the POSIX file system, and the POSIX files and printer behind them.
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh directory that is also the current one while the test runs.
class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pixspool-files-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
    platform::InstallEnvironment(&environment_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    platform::InstallEnvironment(nullptr);
  }
  void Touch(const fs::path& path, const std::string& text = "old") { std::ofstream(dir_ / path) << text; }
  fs::path dir_, old_;
  FakeEnvironment environment_;
};

using ResolveDosNameTest = InTempDirectory;

TEST_F(ResolveDosNameTest, MatchesExistingComponentsWithoutCase) {
  fs::create_directories(dir_ / "pics" / "Old");
  Touch("out.six");
  Touch("pics/Old/Shot.SIX");
  Touch("both");
  Touch("BOTH");
  struct Case {
    const char* dos;
    const char* path;
  };
  const Case kCases[] = {
      {"OUT.SIX", "out.six"},
      {"out.six", "out.six"},
      {"NEW.SIX", "NEW.SIX"},               // created as given
      {"C:OUT.SIX", "out.six"},             // the drive is dropped
      {"a:PICS\\OLD\\SHOT.SIX", "pics/Old/Shot.SIX"},
      {"PICS\\NEW\\X.SIX", "pics/NEW/X.SIX"},  // nothing below a missing directory is matched
      {"PICS/old/shot.six", "pics/Old/Shot.SIX"},
      {"pics\\\\old\\", "pics/Old/"},
      {"BOTH", "BOTH"},                     // the exact match first
      {"Both", "BOTH"},                     // then the first in byte order
      {"./PICS/../OUT.SIX", "./pics/../out.six"},
      {"1:OUT.SIX", "1:OUT.SIX"},           // no drive letter
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.path, platform::ResolveDosName(c.dos)) << c.dos;
}

TEST_F(ResolveDosNameTest, AbsoluteNamesFromTheRoot) {
  std::string absolute = dir_.string() + "/PICS/OUT.SIX";
  fs::create_directory(dir_ / "pics");
  std::string upper = "C:";
  for (char c : absolute) upper += c == '/' ? '\\' : c;
  EXPECT_EQ(dir_.string() + "/pics/OUT.SIX", platform::ResolveDosName(upper));
  EXPECT_EQ("/dev/full", platform::ResolveDosName("\\DEV\\FULL"));
}

class PosixFilesTest : public InTempDirectory {
 protected:
  platform::DosFiles& files_ = platform::PosixFiles();
  // Creates, writes and closes `name`; the first non-zero result and where it came.
  struct Outcome {
    char stage;  // 'o' open, 'w' write, 'c' close, '-' none
    int result;
  };
  Outcome WriteThrough(const std::string& name, const std::string& bytes) {
    int handle = -1;
    if (int r = files_.Create(name, handle)) return {'o', r};
    int w = files_.Write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    int c = files_.Close(handle);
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
  int result = 0;
  // Once `true` has gone, the pipe has no reader; a pipe holds far less than this.
  for (int i = 0; i < 64 && result == 0; ++i)
    result = files_.Write(handle, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
  EXPECT_EQ(EPIPE, result);
  files_.Close(handle);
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
