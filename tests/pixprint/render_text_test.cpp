// Text streams rendered back: each printer's lines at the pitch and line spacing asked, the top
// and bottom margins and the lines a page on Letter, A4 and Legal, the overstrikes, a text
// stream told from graphics; and the built `pixprint --render` of pixprint's own text stream.
#include "pixprint/render_text.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/paper.h"
#include "pixprint/pixprint_support.h"
#include "printer_language/text_stream.h"
#include "support/memory_limits.h"
#include "support/tmux_session.h"  // Quote, Run

namespace pixspool::testing {
namespace {

// Every page of the text stream of `text` under `settings`, decoded by the text render.
std::vector<pixprint::DotPage> Rendered(const printer_language::TextSettings& settings,
                                        const std::string& text) {
  printer_language::MemorySink sink;
  printer_language::TextStream stream(sink, settings);
  EXPECT_TRUE(stream.Begin().Ok());
  EXPECT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()).Ok());
  EXPECT_TRUE(stream.Finish().Ok());
  EXPECT_TRUE(pixprint::IsTextStream(settings.printer, sink.Bytes().data(), sink.Bytes().size()));
  std::vector<pixprint::DotPage> pages;
  pixprint::TextDecoder decoder(settings.printer, [&](const pixprint::DotCanvas& page) {
    pages.push_back(page.ToPage());
    return platform::Status();
  });
  EXPECT_TRUE(decoder.Feed(sink.Bytes().data(), sink.Bytes().size()).Ok());
  EXPECT_TRUE(decoder.Finish().Ok());
  return pages;
}

// The first rows of each run of inked rows: the tops of the printed lines.
std::vector<int> LineTops(const pixprint::DotPage& page) {
  std::vector<int> tops;
  bool inked_before = false;
  for (int y = 0; y < page.height; ++y) {
    bool inked = false;
    for (int x = 0; x < page.width && !inked; ++x) inked = page.At(x, y);
    if (inked && !inked_before) tops.push_back(y);
    inked_before = inked;
  }
  return tops;
}

// The first dots of each run of inked columns in row `y`.
std::vector<int> MarkLefts(const pixprint::DotPage& page, int y) {
  std::vector<int> lefts;
  for (int x = 0; x < page.width; ++x)
    if (page.At(x, y) && (x == 0 || !page.At(x - 1, y))) lefts.push_back(x);
  return lefts;
}

constexpr printer_language::PagePrinter kPrinters[] = {printer_language::PagePrinter::kLa50,
                                                       printer_language::PagePrinter::kLa100,
                                                       printer_language::PagePrinter::kEpson};

TEST(RenderTextTest, LinesAtThePitchAndSpacingWithTheMarginsOnEachPaper) {
  struct Case {
    printer_language::Paper paper;
    double height_inches;
    int lpi;
    int lines;  // text lines a page
  } cases[] = {
      {printer_language::Paper::kLetter, 11, 6, 62}, {printer_language::Paper::kLetter, 11, 8, 84},
      {printer_language::Paper::kA4, 11.69, 6, 66},  {printer_language::Paper::kA4, 11.69, 8, 89},
      {printer_language::Paper::kLegal, 14, 6, 80},  {printer_language::Paper::kLegal, 14, 8, 108},
  };
  for (const Case& c : cases) {
    for (printer_language::PagePrinter printer : kPrinters) {
      const printer_language::TextPitch condensed = printer == printer_language::PagePrinter::kEpson
                                                        ? printer_language::TextPitch::k17
                                                        : printer_language::TextPitch::k16_5;
      for (printer_language::TextPitch pitch :
           {printer_language::TextPitch::k10, printer_language::TextPitch::k12, condensed}) {
        SCOPED_TRACE(::testing::Message() << printer_language::PaperSizeOf(c.paper).name << " "
                                          << c.lpi << " lpi, printer " << int(printer) << ", "
                                          << printer_language::PitchTenths(pitch) / 10.0 << " cpi");
        printer_language::TextSettings settings;
        settings.printer = printer;
        settings.paper = printer_language::PaperSizeOf(c.paper);
        settings.pitch = pitch;
        settings.lines_per_inch = c.lpi;
        const int columns = printer_language::TextPageOf(settings).columns;
        // A page and one line more: each line a bar at every column ('|').
        std::string text;
        for (int line = 0; line <= c.lines; ++line) text += std::string(columns, '|') + "\n";
        const std::vector<pixprint::DotPage> pages = Rendered(settings, text);
        ASSERT_EQ(pages.size(), 2u);
        const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
        const double cpi = printer_language::PitchTenths(pitch) / 10.0;
        const pixprint::DotPage& page = pages[0];
        // The page: the form's length (the paper's within a line), the printer's line wide.
        EXPECT_NEAR(page.height / 72.0, c.height_inches, 1.0 / c.lpi);
        const std::vector<int> tops = LineTops(page);
        ASSERT_EQ(int(tops.size()), c.lines);
        EXPECT_EQ(int(LineTops(pages[1]).size()), 1);
        // Lines 1/lpi inch apart; the first below a top margin of at least 1/4 inch, the last
        // above a bottom margin of at least as much.
        for (size_t i = 1; i < tops.size(); ++i) ASSERT_EQ(tops[i] - tops[i - 1], 72 / c.lpi) << i;
        EXPECT_GE(tops.front() / 72.0, 0.25);
        EXPECT_LT(tops.front() / 72.0, 0.25 + 2.0 / c.lpi);
        EXPECT_GE((page.height - (tops.back() + 72 / c.lpi)) / 72.0, 0.25 - 1.0 / c.lpi);
        // Characters 1/cpi inch apart (within a dot), as many as the printable width holds.
        const std::vector<int> lefts = MarkLefts(page, tops.front() + 1);
        ASSERT_EQ(int(lefts.size()), columns);
        EXPECT_NEAR(double(lefts.back() - lefts.front()) / (columns - 1), grid.across / cpi, 1.0 / (columns - 1));
        // The line on the paper: its last character ends within 8 inches and the paper's edge
        // (the first column a 1/4-inch margin in from the paper's left edge).
        EXPECT_EQ(columns, int(8 * cpi + 0.01));
        EXPECT_LE((lefts.back() + grid.across / cpi / 2) / grid.across,
                  std::min(8.0, (printer_language::PaperSizeOf(c.paper).width_points - 18) / 72.0));
      }
    }
  }
}

TEST(RenderTextTest, BoldIsDarkerAndUnderlineARowBelow) {
  printer_language::TextSettings settings;
  const auto ink = [](const pixprint::DotPage& page) {
    long dots = 0;
    for (uint8_t d : page.dots) dots += d;
    return dots;
  };
  const long plain = ink(Rendered(settings, "Hello\n")[0]);
  const long bold = ink(Rendered(settings, "H\bHe\bel\bll\blo\bo\n")[0]);
  const auto underlined = Rendered(settings, "_\bH_\be_\bl_\bl_\bo\n")[0];
  EXPECT_GT(bold, plain * 5 / 4);
  const std::vector<int> tops = LineTops(underlined);
  ASSERT_EQ(tops.size(), 1u);
  // The underline is one row under the glyphs, as wide as the five cells.
  const std::vector<int> lefts = MarkLefts(underlined, tops[0] + 7);
  ASSERT_EQ(lefts.size(), 1u);
  int run = 0;
  while (underlined.At(lefts[0] + run, tops[0] + 7)) ++run;
  EXPECT_EQ(run, 5 * 144 / 10);
}

TEST(RenderTextTest, TextStreamsAreToldFromGraphics) {
  const uint8_t dec_text[] = {0x1B, 'c', 0x1B, '['};
  const uint8_t sixel[] = {0x1B, 'P', 'q', '-'};
  const uint8_t epson_text[] = {0x1B, '@', 0x1B, 'R', 0};
  const uint8_t epson_graphics[] = {0x1B, '@', 0x1B, 'L', 0};
  EXPECT_TRUE(
      pixprint::IsTextStream(printer_language::PagePrinter::kLa50, dec_text, sizeof dec_text));
  EXPECT_FALSE(pixprint::IsTextStream(printer_language::PagePrinter::kLa50, sixel, sizeof sixel));
  EXPECT_TRUE(
      pixprint::IsTextStream(printer_language::PagePrinter::kEpson, epson_text, sizeof epson_text));
  EXPECT_FALSE(pixprint::IsTextStream(printer_language::PagePrinter::kEpson, epson_graphics,
                                      sizeof epson_graphics));
  EXPECT_FALSE(pixprint::IsTextStream(printer_language::PagePrinter::kEpson, epson_text, 1));
}

using RenderTextRunTest = PixprintRunTest;

TEST_F(RenderTextRunTest, ATextFileIsRecognisedAndRendersAPageAPng) {
  {
    std::ofstream out(dir_.path() / "notes.txt", std::ios::binary);
    out << "Caf\xC3\xA9 notes\tand a tab\n\fThe second page\n";
  }
  ToolRun run = Run({"-p", "la100", "--paper", "a4", "-o", "notes.stream", "notes.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string stream = ReadFileBytes(dir_.path() / "notes.stream");
  EXPECT_EQ(stream.compare(0, 2, "\033c"), 0) << "text, not a picture";
  EXPECT_NE(stream.find("Caf\xE9 notes"), std::string::npos);
  run = Run({"--render", "-p", "la100", "-o", "paper.png", "notes.stream"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir_.path() / "paper-1.png"));
  EXPECT_TRUE(fs::exists(dir_.path() / "paper-2.png"));
  EXPECT_FALSE(fs::exists(dir_.path() / "paper-3.png"));
  // --text prints a picture's bytes as text; the picture itself stays a picture.
  run = Run({"--text", "-o", "forced.stream", "picture.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir_.path() / "forced.stream").compare(0, 2, "\033c"), 0);
  run = Run({"-o", "picture.stream", "picture.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir_.path() / "picture.stream").find("\033c"), std::string::npos);
}

TEST_F(RenderTextRunTest, AManualPageFromGroffPrintsBoldAndPlainHyphens) {
  ASSERT_EQ(std::system("command -v groff >/dev/null"), 0) << "groff is missing";
  const std::string stream = testing::Run("groff -Tutf8 -man " + Quote(std::string(PIXSPOOL_SOURCE_DIR) + "/man/pixprint.1") +
                                          " 2>/dev/null | " + Quote(PIXPRINT_BINARY) + " -p la50 --paper letter");
  EXPECT_EQ(stream.compare(0, 2, "\033c"), 0) << "recognised as text";
  EXPECT_NE(stream.find("\033[0;1mNAME\033[0m"), std::string::npos) << "the overstruck heading bold";
  EXPECT_NE(stream.find("print a picture on an LA50"), std::string::npos);
  EXPECT_NE(stream.find("ren-\r\n"), std::string::npos) << "groff's hyphen at a line's end as '-'";
  EXPECT_EQ(stream.find('\b'), std::string::npos);
}

TEST_F(RenderTextRunTest, TheBuiltRenderShowsTheLinesInInches) {
  // Three lines on Legal at 8 lines an inch on the LA100, rendered by the built program to a PNG
  // at the dots' true proportions.
  std::ofstream(dir_.path() / "three.txt") << "first\nsecond\nthird\n";
  ToolRun run = Run({"-p", "la100", "--paper", "legal", "--lpi", "8", "-o", "three.stream", "three.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"--render", "-p", "la100", "-o", "three.png", "three.stream"});
  ASSERT_EQ(run.status, 0) << run.err;
  const pixprint::DotPage paper = ReadDarkPixels(ReadFileBytes(dir_.path() / "three.png"));
  const double ppi =
      conversion::PrinterDot(printer_language::Protocol::kSixelLa100).pixels_per_inch;
  EXPECT_NEAR(paper.height / ppi, 14.0, 1.0 / 8);
  EXPECT_NEAR(paper.width / ppi, 8.0, 0.01);
  const std::vector<int> tops = LineTops(paper);
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_GE(tops[0] / ppi, 0.25);
  EXPECT_LT(tops[0] / ppi, 0.25 + 2.0 / 8);
  EXPECT_NEAR((tops[1] - tops[0]) / ppi, 1.0 / 8, 0.001);
  EXPECT_NEAR((tops[2] - tops[1]) / ppi, 1.0 / 8, 0.001);
}

TEST_F(RenderTextRunTest, TextFailuresNameTheFileAndLeaveNoPartialOutput) {
  std::ofstream(dir_.path() / "notes.txt") << "some notes\n";
  std::ofstream(dir_.path() / "kept.stream") << "old contents";
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--text", "missing.txt"}, "missing.txt: No such file or directory"},
      {{"--text", ".", "-o", "kept.stream"}, ".: Is a directory"},
      {{"notes.txt", "-o", "/dev/full"}, "/dev/full: No space left on device"},
      {{"notes.txt", "-o", "nowhere/out.stream"}, "nowhere/out.stream: No such file or directory"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_EQ(run.err, "pixprint: " + c.line + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(ReadFileBytes(dir_.path() / "kept.stream"), "old contents");
  EXPECT_EQ(Files(), (std::vector<std::string>{"kept.stream", "notes.txt", "picture.png"}));
}

TEST_F(RenderTextRunTest, APipeIsToldByItsFirstBytesAndReadWhole) {
  {
    // More text than the bytes looked at, so that the rest comes from the pipe.
    std::ofstream out(dir_.path() / "long.txt", std::ios::binary);
    for (int line = 0; line < 2000; ++line) out << "line " << line << "\n";
  }
  const std::string pixprint = Quote(PIXPRINT_BINARY);
  for (const char* input : {"picture.png", "long.txt"}) {
    SCOPED_TRACE(input);
    const std::string file = Quote((dir_.path() / input).string());
    const std::string from_file = testing::Run(pixprint + " " + file);
    ASSERT_FALSE(from_file.empty());
    EXPECT_EQ(testing::Run("cat " + file + " | " + pixprint), from_file);
  }
}

TEST_F(RenderTextRunTest, MemoryStaysWithinALineWhateverTheTextsLength) {
  // 32 MB of one line, cut at the paper's edge, then 32 MB wrapped into 6,800 pages, through a pipe.
  const std::string pixprint = Quote(PIXPRINT_BINARY);
  const std::string text = "head -c 33554432 /dev/zero | tr '\\0' x";
  for (const char* how : {"cut", "wrap"}) {
    SCOPED_TRACE(how);
    // The resident peak of the forked copies of this process counts too: its freed heap first given back.
    malloc_trim(0);
    const std::string said = testing::Run(text + " | " + pixprint + " --text --long-lines=" + how +
                                          " --paper letter -o /dev/null; echo $?");
    EXPECT_EQ(said, "0\n");
  }
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::cout << "pixprint --text of 32 MB took at most " << usage.ru_maxrss << " KB\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LT(usage.ru_maxrss, 20 * 1024);
  }
}

}  // namespace
}  // namespace pixspool::testing
