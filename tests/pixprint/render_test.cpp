// The printer-stream decoders in-process: Sixel as other programs write it, Epson records, and
// streams that are not what they claim or that describe absurd pages.
#include "conversion/paper.h"
#include "pixprint/page_png.h"
#include "pixprint/render.h"
#include "pixprint/stream_decoder.h"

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

#include "pixprint_support.h"
#include "support/memory_limits.h"  // kUnderAddressSanitizer
#include "support/status_answer.h"

namespace pixspool::pixprint {
namespace {

DotPage Sixel(const std::string& stream, std::string& error, bool& decoded) {
  DotPage page;
  decoded = testing::Answer(DecodeSixel(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page),
                            error);
  return page;
}

std::string Rows(const DotPage& page) {
  std::string rows;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) rows += page.At(x, y) ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

TEST(RenderTest, SixelWithAndWithoutRasterAttributesAndColours) {
  struct Case {
    std::string stream;
    std::string rows;  // the page, '#' a dot
  } cases[] = {
      // "@" the top dot, "A" the second, "~" all six; "!3" a repeat; "-" the next band.
      {"\x1bPq@A!3~-@\x1b\\",
       "#.###\n.####\n..###\n..###\n..###\n..###\n#....\n.....\n.....\n.....\n.....\n.....\n"},
      // Raster attributes make the page at least 6 x 8; colours change nothing on paper.
      {"\x1bP0;1;0q\"1;1;6;8#0;2;0;0;0#1~$#2@\x1b\\", "#.....\n#.....\n#.....\n#.....\n#.....\n#.....\n......\n......"},
      // The 8-bit introducer and terminator, blanks before the graphics, line ends inside them.
      {" \t\r\n\x90q~\r\n~\x9c", "##\n##\n##\n##\n##\n##"},
      // An LN03's set-up before the graphics: soft reset, size unit, margins, the 8-bit CSI;
      // text between graphics is skipped.
      {"\x1b[!p\x1b[11h\x1b[7 I\x1b[0;2000s\x9b" "1;1r\x1b" "c\x1bP0;0;1q@\x1b\\text\x1bPqA\x1b\\",
       "#\n.\n.\n.\n.\n.\n.\n#\n.\n.\n.\n."},
  };
  for (const Case& c : cases) {
    std::string error;
    bool decoded = false;
    const DotPage page = Sixel(c.stream, error, decoded);
    ASSERT_TRUE(decoded) << error;
    std::string want = c.rows;
    if (want.back() != '\n') want += '\n';
    EXPECT_EQ(Rows(page), want) << c.stream;
  }
}

TEST(RenderTest, StreamsThatAreNotWhatTheySayAreRefused) {
  struct Case {
    bool sixel;
    std::string stream;
    std::string error;
  } cases[] = {
      {true, "", "not a Sixel stream: no ESC P q"},
      {true, "  \r\n", "not a Sixel stream: no ESC P q"},
      {true, "plain text", "not a Sixel stream: byte 70h at offset 0, before any ESC P q"},
      // A picture with a chance DCS and "q" in it.
      {true, "\x89PNG\r\n\x1a\n\x90q~\x9c", "not a Sixel stream: byte 89h at offset 0"},
      {true, "\x1bP1$r\x1b\\", "a device control string other than Sixel graphics at offset 0"},
      {true, "\x1b[1;2\x01q", "a control sequence cut by byte 01h at offset 5"},
      {true, "\f\x1bPq~\x1b\\", "byte 0Ch at offset 0"},
      {false, "\x89PNG\r\n\x1a\n\x1b@", "no ESC @ at offset 0"},
      {true, "\x1bPq!99999999~\x1b\\", "larger than 65535 dots a side"},
      {true, "\x1bPq\"1;1;60000;60000\x1b\\", "larger than 65535 dots a side or 67108864 dots"},
      {false, "\x1bPq~\x1b\\", "no ESC @ at offset 0"},
      {false, std::string("\x1b@\x1bL\x05\x00\x80", 7), "ESC L with its pin bytes cut short at offset 2"},
      {false, "\x1b@\x1bK", "ESC 4Bh at offset 2"},
      {false, "\x1b@\n", "byte 0Ah at offset 2"},
      {false, " \x1b@\x1bJ", "ESC J cut short at offset 3"},
  };
  for (const Case& c : cases) {
    DotPage page;
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.stream.data());
    const bool decoded = c.sixel ? pixspool::testing::Answer(DecodeSixel(bytes, c.stream.size(), page), error)
                                 : pixspool::testing::Answer(DecodeEpson(bytes, c.stream.size(), page), error);
    EXPECT_FALSE(decoded) << c.stream;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(RenderTest, EpsonRecordsPlaceTheirPins) {
  // Two records: pin 7 (top) and pin 2 in the first column; ESC J 18 moves six dots down.
  const std::string stream("\x1b@\x1bL\x02\x00\x84\x00\x1bJ\x12\r\x1bL\x01\x00\x80\x1bJ\x12\r", 21);
  DotPage page;
  std::string error;
  ASSERT_TRUE(testing::Answer(
      DecodeEpson(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page), error))
      << error;
  EXPECT_EQ(page.width, 2);
  EXPECT_EQ(Rows(page).substr(0, 21), "#.\n..\n..\n..\n..\n#.\n#.\n");
}

// Every page of `stream` decoded, fed in pieces of `piece` bytes; each page as its Rows, or
// "refused: " and the error.
std::vector<std::string> Pages(bool sixel, const std::string& stream, size_t piece) {
  std::vector<std::string> pages;
  StreamDecoder decoder(sixel, [&](const DotCanvas& page) {
    pages.push_back(Rows(page.ToPage()));
    return platform::Status();
  });
  std::string error;
  bool decoded = true;
  for (size_t at = 0; decoded && at < stream.size(); at += piece)
    decoded = testing::Answer(decoder.Feed(reinterpret_cast<const uint8_t*>(stream.data()) + at,
                                           std::min(piece, stream.size() - at)),
                              error);
  if (decoded) decoded = testing::Answer(decoder.Finish(), error);
  if (!decoded) pages.push_back("refused: " + error);
  return pages;
}

TEST(StreamDecoderTest, AFormFeedEndsAPageAndPiecesDecodeAsTheWhole) {
  const std::string sixel_page = "\x1bP0;1q\"1;1;2;6#0!2~-\x1b\\", sixel_two = "\x1bPq#1;2;0;0;0@?@\x1b\\";
  const std::string epson_page("\x1bL\x02\x00\x80\x01\x1bJ\x03\r", 10);
  const struct {
    bool sixel;
    std::string stream;
    std::vector<std::string> pages;
  } cases[] = {
      {true, sixel_page, {"##\n##\n##\n##\n##\n##\n"}},
      // The form feed after the last page makes no page of its own, nor do blanks after it.
      {true, sixel_page + "\f\r\n", {"##\n##\n##\n##\n##\n##\n"}},
      {true, sixel_page + "\f" + sixel_two + "\f", {"##\n##\n##\n##\n##\n##\n", "#.#\n...\n...\n...\n...\n...\n"}},
      // A page with no graphics between two form feeds is a blank page.
      {true, sixel_page + "\f\f" + sixel_two, {"##\n##\n##\n##\n##\n##\n", "", "#.#\n...\n...\n...\n...\n...\n"}},
      // A command that never ends.
      {true, "\x1bPq!" + std::string(70000, '9'), {"refused: a command longer than 65539 bytes at offset 3"}},
      {false, "\x1b@" + epson_page, {"#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
      // The page streams' own: the form length before each page's graphics (DECSLPP), a blank
      // band as "-" alone, the LA100's ESC P 4 q.
      {true, "\x1b[70t\x1bP4q-@\x1b\\\f\x1b[71t" + sixel_two + "\f",
       {".\n.\n.\n.\n.\n.\n#\n.\n.\n.\n.\n.\n", "#.#\n...\n...\n...\n...\n...\n"}},
      // Epson: the form length (Legal: 12 lines of 252/216 inch, a count of 0Ch that is no form
      // feed), blank rows fed, a space of pica, a pass of one column.
      {false, std::string("\x1b@\x1bP\x1b" "3\xfc\x1b" "C\x0c\x1b" "2\x1bJ\x06 \x1bL\x01\x00\x80\r\f", 23),
       {std::string(13, '.') + "\n" + std::string(13, '.') + "\n" + std::string(12, '.') + "#\n"}},
      // The form length in inches.
      {false, std::string("\x1b@\x1b" "C\x00\x0b", 6) + epson_page, {"#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
      // The paper fed to the next page; the blank page between; the second page's ESC @.
      {false, "\x1b@" + epson_page + "\f\f\x1b@" + epson_page + "\f",
       {"#.\n..\n..\n..\n..\n..\n..\n.#\n", "", "#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
  };
  for (const auto& c : cases) {
    // A command cut short is decoded again from its start with the next piece: the long one
    // in pieces of the size pixprint reads.
    const bool long_command = c.stream.size() > 1000;
    for (const size_t piece : {c.stream.size() + 1, long_command ? size_t{65536} : size_t{1},
                               size_t{2}, size_t{7}}) {
      if (long_command && piece < 1000) continue;
      SCOPED_TRACE(c.stream.substr(0, 40) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(Pages(c.sixel, c.stream, piece), c.pages);
    }
  }
}

TEST(StreamDecoderTest, APageLongerThanTheLargestIsRefusedAsItPasses) {
  bool page_seen = false;
  StreamDecoder decoder(true, [&](const DotCanvas&) {
    page_seen = true;
    return platform::Status();
  });
  std::string error;
  const std::string introducer = "\x1bPq";
  ASSERT_TRUE(testing::Answer(decoder.Feed(reinterpret_cast<const uint8_t*>(introducer.data()), 3), error));
  // Carriage returns print nothing and never make the page grow.
  const std::vector<uint8_t> returns(1 << 20, '$');
  uint64_t fed = 3;
  while (fed <= kMaxPageStreamBytes + returns.size() &&
         testing::Answer(decoder.Feed(returns.data(), returns.size()), error))
    fed += returns.size();
  EXPECT_EQ(error, "a page of the stream is longer than 67108864 bytes, more than the largest page takes");
  EXPECT_GT(fed, kMaxPageStreamBytes - returns.size());
  EXPECT_LE(fed, kMaxPageStreamBytes + returns.size());
  EXPECT_FALSE(page_seen);
}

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
