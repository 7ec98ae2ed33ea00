// pixprint's render: the page files' names, and the built pixprint --render on streams fed
// through a pipe: its memory, endless and refused streams, a PNG a page.
#include "pixprint/render.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <fstream>
#include <iostream>
#include <vector>

#include "conversion/paper.h"
#include "pixprint/dot_canvas.h"
#include "pixprint_support.h"
#include "support/memory_limits.h"  // kUnderAddressSanitizer
#include "support/status_answer.h"

namespace pixspool::pixprint {
namespace {

TEST(PageFileNameTest, PutsThePageNumberBeforeThePngEnding) {
  EXPECT_EQ(PageFileName("out.png", 1), "out-1.png");
  EXPECT_EQ(PageFileName("dir/Scan.PNG", 12), "dir/Scan-12.PNG");
  EXPECT_EQ(PageFileName("page", 2), "page-2");
  EXPECT_EQ(PageFileName("a.png/page", 3), "a.png/page-3");
  EXPECT_EQ(PageFileName(".png", 1), "-1.png");
}

using testing::RunTool;
using testing::ToolLaunch;
using testing::ToolRun;

// The built pixprint --render with `args`, its standard input a pipe that `feed` writes to
// (it returns when it has written all it means to or a write fails).
struct FedRun {
  int status = -1;
  std::string err;
  long max_resident_kb = 0;
  uint64_t fed = 0;  // bytes the program took
};

FedRun RenderFed(const std::vector<std::string>& args, const std::filesystem::path& dir,
                 const std::function<bool(int fd, uint64_t& fed)>& feed) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const std::string err = (dir / "render-err").string();
  // Linux carries the resident peak of the forked copy of this process across the exec into the
  // program's own: the heap that earlier tests freed is given back first, so that the peak
  // measured is the program's, in whatever order the tests run.
  malloc_trim(0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>("pixprint"), const_cast<char*>("--render")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PIXPRINT_BINARY, argv.data());
    _exit(127);
  }
  close(fds[0]);
  FedRun run;
  // A write to a pipe whose reader has gone fails with EPIPE instead of ending the test.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  feed(fds[1], run.fed);
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.max_resident_kb = usage.ru_maxrss;
  run.err = testing::ReadFileBytes(err);
  return run;
}

// Writes `bytes` whole to `fd`; false when a write fails.
bool WriteWhole(int fd, const std::string& bytes, uint64_t& fed) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
    fed += static_cast<uint64_t>(n);
  }
  return true;
}

TEST(RenderProgramTest, MemoryStaysWithinAPageWhateverTheStreamsLength) {
  testing::TempDir dir("render");
  // Three pages of 40 MB each, of carriage returns that print nothing, then one column of dots.
  const std::string returns(1 << 20, '$');
  const FedRun run = RenderFed({"-o", "page.png"}, dir.path(), [&](int fd, uint64_t& fed) {
    for (int page = 0; page < 3; ++page) {
      if (!WriteWhole(fd, "\x1bPq", fed)) return false;
      for (int i = 0; i < 40; ++i)
        if (!WriteWhole(fd, returns, fed)) return false;
      if (!WriteWhole(fd, "~\x1b\\\f", fed)) return false;
    }
    return true;
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.fed, 3 * (40u * returns.size() + 7));
  for (const char* name : {"page-1.png", "page-2.png", "page-3.png"})
    EXPECT_EQ(testing::ReadDarkPixels(testing::ReadFileBytes(dir.path() / name)).width, 1) << name;
  std::cout << "pixprint --render of 120 MB took at most " << run.max_resident_kb << " KB\n";
  if (!testing::kUnderAddressSanitizer) {
    EXPECT_LT(run.max_resident_kb, 20 * 1024);
  }
}

TEST(RenderProgramTest, AnEndlessStreamIsRefusedOnceItPassesTheLargestPage) {
  testing::TempDir dir("render");
  const std::string returns(1 << 20, '$');
  const FedRun run = RenderFed({"-o", "page.png"}, dir.path(), [&](int fd, uint64_t& fed) {
    if (!WriteWhole(fd, "\x1bPq", fed)) return false;
    for (int i = 0; i < 256; ++i)  // 256 MB, or until the program stops reading
      if (!WriteWhole(fd, returns, fed)) return false;
    return true;
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pixprint: standard input: a page of the stream is longer than 67108864 bytes, "
                     "more than the largest page takes\n");
  EXPECT_LT(run.fed, kMaxPageStreamBytes + (8u << 20));  // a pipe's worth more, at most
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "page.png"));
  // Nothing that begins as a stream is read further than its first byte.
  ToolLaunch zeros;
  zeros.args = {"--render", "/dev/zero"};
  const ToolRun refused = RunTool(zeros, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "pixprint: /dev/zero: not a Sixel stream: byte 00h at offset 0, before any ESC P q\n");
}

TEST(RenderProgramTest, RefusesWhatDoesNotBeginAsAStream) {
  testing::TempDir dir("render");
  // A PNG picture with a chance 8-bit DCS and "q" after its end, as compressed data may hold.
  testing::WriteGreyPng(8, 8, [](int x, int) { return x * 30; }, dir.path() / "picture.png");
  std::ofstream(dir.path() / "picture.png", std::ios::binary | std::ios::app) << "\x90q~~\x9c";
  for (const char* printer : {"la50", "epson"}) {
    SCOPED_TRACE(printer);
    ToolLaunch launch;
    launch.args = {"--render", "-p", printer, "picture.png", "-o", "page.png"};
    launch.dir = dir.path();
    const ToolRun run = RunTool(launch, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, 28), "pixprint: picture.png: not a");
    EXPECT_NE(run.err.find("at offset 0"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "page.png"));
  }
}

TEST(RenderProgramTest, SeveralPagesMakeOnePngAPage) {
  testing::TempDir dir("render");
  const std::string sixel_page = "\x1bPq~\x1b\\\f", sixel_wide = "\x1bPq!3~\x1b\\\f";
  const std::string epson_page("\x1bL\x01\x00\xff\x1bJ\x18\r\f", 10);
  const struct {
    const char* printer;
    std::string stream;
    std::vector<int> widths;  // of each page, in dots
  } cases[] = {
      {"la50", sixel_page, {1}},
      {"la50", sixel_page + sixel_wide, {1, 3}},
      {"la100", sixel_wide + sixel_page + sixel_wide, {3, 1, 3}},
      {"epson", "\x1b@" + epson_page + epson_page, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.widths.size()) + " pages");
    std::filesystem::remove_all(dir.path() / "pages");
    std::filesystem::create_directory(dir.path() / "pages");
    std::ofstream(dir.path() / "stream", std::ios::binary) << c.stream;
    ToolLaunch launch;
    launch.args = {"--render", "-p", c.printer, "-o", "pages/scan.png"};
    launch.stdin_path = (dir.path() / "stream").string();
    launch.dir = dir.path();
    const ToolRun run = RunTool(launch, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> want, made;
    for (size_t i = 0; i < c.widths.size(); ++i)
      want.push_back(c.widths.size() == 1 ? "scan.png" : "scan-" + std::to_string(i + 1) + ".png");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "pages"))
      made.push_back(entry.path().filename());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, want);
    for (size_t i = 0; i < want.size() && i < made.size(); ++i) {
      const DotPage page = testing::ReadDarkPixels(testing::ReadFileBytes(dir.path() / "pages" / want[i]));
      const conversion::DotShape dot =
          conversion::PrinterDot(c.printer[0] == 'e'   ? printer_language::Protocol::kEpsonCorrected
                                 : c.printer[2] == '5' ? printer_language::Protocol::kSixelLa50
                                                       : printer_language::Protocol::kSixelLa100);
      EXPECT_EQ(page.width, c.widths[i] * dot.width) << want[i];
    }
    // To standard output: the one page, or a refusal that names -o and writes nothing.
    launch.args.resize(3);
    const ToolRun to_out = RunTool(launch, dir.path());
    if (c.widths.size() == 1) {
      EXPECT_EQ(to_out.status, 0);
      EXPECT_EQ(to_out.out, testing::ReadFileBytes(dir.path() / "pages/scan.png"));
    } else {
      EXPECT_EQ(to_out.status, 1);
      EXPECT_EQ(to_out.out, "");
      EXPECT_EQ(to_out.err, "pixprint: standard input: more than one page, and standard output takes "
                            "one: give -o NAME.png to write NAME-1.png, NAME-2.png ...\n");
    }
  }
}

TEST(RenderProgramTest, PixprintsOwnPagesRenderOneAPage) {
  testing::TempDir dir("render");
  testing::WriteGreyPng(60, 40, [](int x, int) { return x < 30 ? 0 : 255; }, dir.path() / "half.png");
  for (const char* printer : {"la50", "la100", "epson"}) {
    SCOPED_TRACE(printer);
    ToolLaunch pages;
    pages.args = {"-p", printer, "-s", "page", "half.png", "half.png", "-o", "pages.stream"};
    pages.dir = dir.path();
    ASSERT_EQ(RunTool(pages, dir.path()).status, 0);
    ToolLaunch render;
    render.args = {"--render", "-p", printer, "pages.stream", "-o", std::string(printer) + ".png"};
    render.dir = dir.path();
    const ToolRun run = RunTool(render, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = testing::ReadFileBytes(dir.path() / (std::string(printer) + "-1.png"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(testing::ReadFileBytes(dir.path() / (std::string(printer) + "-2.png")), first);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(printer) + "-3.png")));
  }
}

}  // namespace
}  // namespace pixspool::pixprint
