// The built pixprint: its options and their errors, its inputs (files, standard input, PNG and
// PNM) and outputs (standard output, -o, failing devices), each failure one line and its status.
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

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = (dir_.path() / "picture.png").string();
    WriteGreyPng(400, 300, [](int x, int y) { return (x * 3 + y) % 256; }, picture_);
  }
  ToolRun Run(std::vector<std::string> args, const std::string& stdin_path = "/dev/null") {
    ToolLaunch launch;
    launch.args = std::move(args);
    launch.stdin_path = stdin_path;
    launch.dir = dir_.path();
    return RunTool(launch, scratch_.path());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_, scratch_;
  std::string picture_;
};

TEST_F(CommandLineTest, BadOptionsEndWithStatus2AndOneLine) {
  const std::string hint = " (see pixprint --help)\n";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // without "pixprint: " and the hint
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--negative=yes"}, "option '--negative' takes no value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--printer"}, "option '--printer' needs a value"},
      {{"-p", "la75"}, "-p: 'la75' is not la50, la100, epson or epson-uncorrected"},
      {{"--size=huge"}, "--size: 'huge' is not small, large or page"},
      {{"-s", "page", "--paper=a5"}, "--paper: 'a5' is not letter, a4 or legal"},
      {{"--paper=a4"}, "--paper applies to -s page only"},
      {{"-r", "low"}, "-r: 'low' is not high or medium"},
      {{"-c", "12G"}, "-c: '12G' is not hexadecimal colour digits"},
      {{"--colours="}, "--colours: '' is not hexadecimal colour digits"},
      {{"-d", "random"}, "-d: 'random' is not auto, none, floyd-steinberg or ordered"},
      {{"--fit", "crop"}, "--fit: 'crop' is not fit, fill or stretch"},
      {{"a.png", "b.png"}, "more than one input file ('b.png'); only -s page takes several"},
      {{"--render", "-s", "large"}, "--render takes only --printer and --output"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.line;
    EXPECT_EQ(run.err, "pixprint: " + c.line + hint);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"picture.png"});
}

TEST_F(CommandLineTest, HelpAndVersion) {
  for (const char* option : {"-h", "--help", "--fit=nonsense", "-V"}) {
    const ToolRun run = Run({option, "-h"});
    EXPECT_EQ(run.status, std::string(option) == "--fit=nonsense" ? 2 : 0) << option;
  }
  const ToolRun help = Run({"--help"});
  EXPECT_EQ(help.out.rfind("Usage: pixprint [OPTION]... [PICTURE]\n", 0), 0u) << help.out;
  for (const char* option : {"--output", "--printer", "--size", "--resolution", "--colours",
                             "--negative", "--dither", "--fit", "--paper", "--render", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");
  const ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pixprint ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
}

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
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) ppm.append(3, static_cast<char>((x * 3 + y) % 256));
  std::ofstream(dir_.path() / "picture.ppm", std::ios::binary) << ppm;
  EXPECT_EQ(grey.width, 400);
  EXPECT_EQ(Run({"picture.ppm"}).out, named.out);
}

TEST_F(CommandLineTest, FailuresNameTheFileAndLeaveNoPartialOutput) {
  std::ofstream(dir_.path() / "notes.txt") << "not a picture\n";
  std::ofstream(dir_.path() / "kept.six") << "old contents";
  const std::string whole = ReadFileBytes(picture_);
  std::ofstream(dir_.path() / "cut.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
  fs::create_directory(dir_.path() / "locked");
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
  EXPECT_EQ(Files(), (std::vector<std::string>{"cut.png", "kept.six", "locked", "notes.txt", "picture.png"}));
}

TEST_F(CommandLineTest, AFailedStandardOutputIsAFailure) {
  ToolLaunch full;
  full.args = {picture_};
  full.stdout_path = "/dev/full";
  const ToolRun run = RunTool(full, scratch_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pixprint: standard output: No space left on device\n");
  // A pipe whose reader has gone: a broken pipe, not a silent death by SIGPIPE.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const std::string err = (scratch_.path() / "pipe-err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    execl(PIXPRINT_BINARY, "pixprint", picture_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadFileBytes(err), "pixprint: standard output: Broken pipe\n");
}

TEST_F(CommandLineTest, AReplacedFileKeepsItsModeAndItsLinks) {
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

TEST_F(CommandLineTest, ALinkToNothingYetGetsItsFileAndStaysALink) {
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

TEST_F(CommandLineTest, AFifoIsWrittenWhileReadAndRefusedAtOnceWhenNot) {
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

TEST_F(CommandLineTest, RunningOutOfMemoryIsAFailureNeverAnAbort) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the sanitizer";
  const std::string pixprint = "exec " + Quote(PIXPRINT_BINARY);
  const std::vector<LimitedRun> runs = RunUnderMemoryLimits(
      dir_.path(), pixprint + " --version", pixprint + " picture.png", 1000, 250, 12000);
  bool out_of_memory = false, converted = false;
  for (const LimitedRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.kilobytes) + " KB: " + run.last_error_line);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    if (run.status == 1) {
      EXPECT_EQ(run.last_error_line, "pixprint: out of memory");
    }
    out_of_memory |= run.status == 1;
    converted |= run.status == 0;
  }
  EXPECT_TRUE(converted);
  EXPECT_TRUE(out_of_memory) << "no limit was too small for the conversion";
}

}  // namespace
}  // namespace pixspool::testing
