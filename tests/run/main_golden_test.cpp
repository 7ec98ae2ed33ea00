// The built program's whole dumps of the built-in pictures in all 16 modes, each byte for byte as
// the program has always written it. The 32 runs go side by side: each mostly waits in its pauses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/capture_fakes.h"
#include "support/golden_dumps.h"
#include "support/time_scale.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> OptionsFor(const GoldenDump& g) {
  std::vector<std::string> options = {"-g", g.high_resolution ? "-r2" : "-r1",
                                      g.small_size ? "-ss" : "-sl", "-fout.bin"};
  switch (g.protocol) {
    case printer_language::Protocol::kSixelLa50: break;
    case printer_language::Protocol::kSixelLa100: options.push_back("-l"); break;
    case printer_language::Protocol::kEpsonCorrected: options.push_back("-e"); break;
    case printer_language::Protocol::kEpsonUncorrected: options.push_back("-ei"); break;
  }
  return options;
}

// Starts the program in `dir` with no terminal: input and output are /dev/null.
pid_t Start(const GoldenDump& g, const fs::path& dir) {
  std::vector<std::string> args = {std::string(PIXSPOOL_BINARY)};
  for (const std::string& option : OptionsFor(g)) args.push_back(option);
  const pid_t child = fork();
  if (child != 0) return child;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  unsetenv("PIXSHADE");
  setenv(platform::kTimeScaleVariable, kUnwatchedTimeScale, 1);
  if (g.high_picture)
    unsetenv("PIXSPOOL_PICTURE");
  else
    setenv("PIXSPOOL_PICTURE", "@medium", 1);
  execv(PIXSPOOL_BINARY, argv.data());
  _exit(127);
}

TEST(GoldenProgramTest, EveryModeOfBothPicturesAsEver) {
  TempDir dir;
  const fs::path& top = dir.path();
  std::vector<pid_t> children;
  for (size_t i = 0; i < std::size(kGoldenDumps); ++i) {
    fs::create_directory(top / std::to_string(i));
    children.push_back(Start(kGoldenDumps[i], top / std::to_string(i)));
  }
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
    const GoldenDump& g = kGoldenDumps[i];
    SCOPED_TRACE(GoldenName(g));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string out = ReadFileBytes(top / std::to_string(i) / "OUT.BIN");
    EXPECT_EQ(out.size(), g.length);
    EXPECT_EQ(Fnv1a(out), g.hash);
  }
}

}  // namespace
}  // namespace pixspool::testing
