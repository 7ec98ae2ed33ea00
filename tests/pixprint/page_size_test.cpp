// -s page through the built pixprint: a page of known marks rendered back with the marks at their
// places and proportions on every printer and paper; several pictures, several pages; the paper
// the system names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pixprint_support.h"
#include "printer_language/page_geometry.h"
#include "support/page_checks.h"

namespace pixspool::testing {
namespace {

// A picture 8 x 10.5 inches at 100 pixels an inch (Letter's printable area): a 1-inch square at
// (1, 1) and a 2 x 1 inch bar at (5, 8), black on white.
constexpr int kPictureWidth = 800, kPictureHeight = 1050;
constexpr MarkInches kSquare{1, 1, 1, 1}, kBar{5, 8, 2, 1};

int MarksLevel(int x, int y) {
  const bool square = x >= 100 && x < 200 && y >= 100 && y < 200;
  const bool bar = x >= 500 && x < 700 && y >= 800 && y < 900;
  return square || bar ? 0 : 255;
}

class PageSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    marks_ = dir_.path() / "marks.png";
    WriteGreyPng(kPictureWidth, kPictureHeight, MarksLevel, marks_);
  }
  ToolRun Print(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    ToolLaunch launch;
    launch.args = std::move(args);
    launch.env = std::move(env);
    launch.env.emplace_back("PAPERCONF", (dir_.path() / "no-papersize").string());
    return RunTool(launch, scratch_.path());
  }
  TempDir dir_, scratch_;
  fs::path marks_;
};

// Where a mark of the picture lands: the picture fitted whole into the printable area, centred.
MarkInches Expected(const MarkInches& mark, printer_language::PagePrinter printer,
                    printer_language::Paper paper) {
  const printer_language::PrintableArea area = printer_language::PrintableAreaOf(printer, paper);
  const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
  const double width = double(area.width) / grid.across, height = double(area.height) / grid.down;
  const double scale = std::min(width / 8.0, height / 10.5);
  const double left = (width - 8.0 * scale) / 2, top = (height - 10.5 * scale) / 2;
  return {left + mark.left * scale, top + mark.top * scale, mark.width * scale, mark.height * scale};
}

TEST_F(PageSizeTest, MarksAtTheirPlacesOnEveryPrinterAndPaper) {
  struct Case {
    const char* printer;
    printer_language::PagePrinter page_printer;
    const char* paper;
    printer_language::Paper page_paper;
  } cases[] = {
      {"la50", printer_language::PagePrinter::kLa50, "letter", printer_language::Paper::kLetter},
      {"la100", printer_language::PagePrinter::kLa100, "letter", printer_language::Paper::kLetter},
      {"epson", printer_language::PagePrinter::kEpson, "letter", printer_language::Paper::kLetter},
      {"la50", printer_language::PagePrinter::kLa50, "a4", printer_language::Paper::kA4},
      {"epson", printer_language::PagePrinter::kEpson, "legal", printer_language::Paper::kLegal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.paper);
    const ToolRun run = Print({"-s", "page", "-p", c.printer, std::string("--paper=") + c.paper, marks_});
    ASSERT_EQ(run.status, 0) << run.err;
    const bool sixel = std::string(c.printer) != "epson";
    const std::vector<std::string> pages = SplitPages(run.out, sixel);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(run.out.back(), '\f');
    if (sixel) {
      EXPECT_EQ(run.out.substr(run.out.size() - 3), "\x1b\\\f") << "text mode at the end";
    }
    const DotImage page = RenderedPage(pages[0], c.printer, scratch_.path());
    const double ppi = RenderedPixelsPerInch(c.printer);
    const int half = static_cast<int>(5.5 * ppi);  // between the two marks, on every paper
    // A dot across and a dot row down at most, besides the average at the marks' edges.
    const double tolerance = 1.5 / 72;
    ExpectMarkNear(MarkIn(page, ppi, 0, 0, page.width, half), Expected(kSquare, c.page_printer, c.page_paper),
                   tolerance, "square");
    ExpectMarkNear(MarkIn(page, ppi, 0, half, page.width, page.height), Expected(kBar, c.page_printer, c.page_paper),
                   tolerance, "bar");
  }
}

TEST_F(PageSizeTest, SeveralPicturesMakeOnePageEachInOrder) {
  // The second picture: one mark at the top left corner of a wide picture.
  const fs::path corner = dir_.path() / "corner.png";
  WriteGreyPng(400, 100, [](int x, int y) { return x < 40 && y < 40 ? 0 : 255; }, corner);
  for (const char* printer : {"la50", "epson"}) {
    SCOPED_TRACE(printer);
    const fs::path out = dir_.path() / "pages.out";
    const ToolRun run = Print({"-s", "page", "-p", printer, "--paper=letter", "-o", out.string(),
                               marks_.string(), corner.string(), marks_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pages = SplitPages(ReadFileBytes(out), std::string(printer) != "epson");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2], pages[0]) << "the same picture, the same page";
    const double ppi = RenderedPixelsPerInch(printer);
    // The wide picture fits the width: 8 inches by 2, centred down the page, its mark 0.8 inch.
    const MarkInches mark = MarkIn(RenderedPage(pages[1], printer, scratch_.path()), ppi, 0, 0, 1 << 20, 1 << 20);
    ExpectMarkNear(mark, {0, (10.5 - 2) / 2, 0.8, 0.8}, 1.5 / 72, "corner mark");
  }
}

TEST_F(PageSizeTest, TwoPicturesRenderAsTwoPngs) {
  // --render -o NAME.png of a two-page stream writes NAME-1.png and NAME-2.png.
  const fs::path corner = dir_.path() / "corner.png";
  WriteGreyPng(400, 100, [](int x, int y) { return x < 40 && y < 40 ? 0 : 255; }, corner);
  for (auto [printer, page_printer] : {std::pair{"la100", printer_language::PagePrinter::kLa100},
                                       std::pair{"epson", printer_language::PagePrinter::kEpson}}) {
    SCOPED_TRACE(printer);
    const fs::path stream = dir_.path() / "two.stream";
    const ToolRun printed = Print({"-s", "page", "--paper=letter", "-p", printer, "-o", stream.string(), marks_.string(),
                                   corner.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const fs::path png = dir_.path() / "paper.png";
    const ToolRun rendered = Print({"--render", "-p", printer, "-o", png.string(), stream.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    ASSERT_TRUE(fs::exists(dir_.path() / "paper-1.png"));
    ASSERT_TRUE(fs::exists(dir_.path() / "paper-2.png"));
    EXPECT_FALSE(fs::exists(dir_.path() / "paper-3.png"));
    const double ppi = RenderedPixelsPerInch(printer);
    const DotImage first = ReadDarkPixels(ReadFileBytes(dir_.path() / "paper-1.png"));
    ExpectMarkNear(MarkIn(first, ppi, 0, 0, first.width, static_cast<int>(5.5 * ppi)),
                   Expected(kSquare, page_printer, printer_language::Paper::kLetter), 1.5 / 72,
                   "page 1's square");
    const DotImage second = ReadDarkPixels(ReadFileBytes(dir_.path() / "paper-2.png"));
    ExpectMarkNear(MarkIn(second, ppi, 0, 0, second.width, second.height), {0, (10.5 - 2) / 2, 0.8, 0.8}, 1.5 / 72,
                   "page 2's corner mark");
    for (const char* name : {"paper-1.png", "paper-2.png"}) fs::remove(dir_.path() / name);
  }
}

TEST_F(PageSizeTest, ThePaperTheSystemNames) {
  // Without --paper: PAPERSIZE, else the file PAPERCONF names, else Letter.
  const fs::path conf = dir_.path() / "papersize";
  std::ofstream(conf) << "# the system's paper\nlegal\n";
  // A black picture stretched over the whole printable area: the page's height in its rows.
  const fs::path black = dir_.path() / "black.png";
  WriteGreyPng(2, 2, [](int, int) { return 0; }, black);
  auto rows = [&](std::vector<std::pair<std::string, std::string>> env) {
    ToolLaunch launch;
    launch.args = {"-s", "page", "-p", "la50", "-f", "stretch", black.string()};
    launch.env = std::move(env);
    const ToolRun run = RunTool(launch, scratch_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return RenderedPage(SplitPages(run.out, true).at(0), "la50", scratch_.path()).height;
  };
  // Rendered in whole bands of six rows, each row two pixels.
  auto height = [](printer_language::Paper paper) {
    return (printer_language::PrintableAreaOf(printer_language::PagePrinter::kLa50, paper).height +
            5) /
           6 * 12;
  };
  const int letter = height(printer_language::Paper::kLetter),
            legal = height(printer_language::Paper::kLegal),
            a4 = height(printer_language::Paper::kA4);
  EXPECT_EQ(rows({{"PAPERCONF", conf.string()}}), legal);
  EXPECT_EQ(rows({{"PAPERCONF", conf.string()}, {"PAPERSIZE", "A4"}}), a4);
  EXPECT_EQ(rows({{"PAPERCONF", (dir_.path() / "none").string()}}), letter);
  EXPECT_EQ(rows({{"PAPERSIZE", "executive"}, {"PAPERCONF", conf.string()}}), letter)
      << "a paper pixprint does not lay out: Letter";
}

TEST_F(PageSizeTest, ARefusedPictureEndsTheStreamAndLeavesNoFile) {
  std::ofstream(dir_.path() / "notes.txt") << "not a picture\n";
  const ToolRun piped = Print({"-s", "page", marks_.string(), (dir_.path() / "notes.txt").string()});
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find("notes.txt"), std::string::npos) << piped.err;
  EXPECT_EQ(SplitPages(piped.out, true).size(), 1u) << "the page before it is sent, ended";
  EXPECT_EQ(piped.out.substr(piped.out.size() - 3), "\x1b\\\f");
  const fs::path out = dir_.path() / "pages.six";
  const ToolRun to_file = Print({"-s", "page", "-o", out.string(), marks_.string(), (dir_.path() / "notes.txt").string()});
  EXPECT_EQ(to_file.status, 1);
  EXPECT_FALSE(fs::exists(out));
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".pages.six"), std::string::npos) << "no temporary left";
}

}  // namespace
}  // namespace pixspool::testing
