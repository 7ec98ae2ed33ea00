// CUPS raster pages to page streams in-process: every grey form prints the same dots, the cut to
// the printable area, documents from Ghostscript printed dot for dot, the pages a printer cannot
// print refused, a stop between bands, a raster cut short.
#include "cups/raster_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixprint/stream_decoder.h"
#include "support/page_split.h"
#include "support/raster_files.h"
#include "support/status_answer.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace pixspool::cups {
namespace {

using testing::RasterPage;

// Stops when asked for the `stop_at`th time (0: never); counts the pages done.
class Observer final : public RasterObserver {
 public:
  // With the default of 0 the observer lets the whole raster print, so one such observer can serve
  // several Print calls without carrying anything over that matters.
  explicit Observer(int stop_at = 0) : stop_at_(stop_at) {}
  // The first test short-circuits, so asks are counted only when a stop is wanted. Because the
  // comparison is >= and not ==, the answer stays true once reached: with stop_at 30, asks 1 to 29
  // say no, and the 30th and later ones say yes.
  bool StopRequested() override { return stop_at_ > 0 && ++asked_ >= stop_at_; }
  void PageDone(int number) override { done = number; }
  int done = 0;

 private:
  int stop_at_, asked_ = 0;
};

struct Printed {
  RasterResult result;
  std::string stream;
};

// Runs a raster held in memory through PrintRasterPages. The reader keeps a pointer to `raster`,
// not a copy, so the string must outlive the call; a temporary passed as the argument does, as it
// lives to the end of the caller's full expression.
Printed Print(const std::string& raster, printer_language::PagePrinter printer, Observer& observer,
              picture::Halftone halftone = picture::Halftone::kFloydSteinberg) {
  testing::RasterReader reader{&raster};
  cups_raster_t* in = cupsRasterOpenIO(testing::RasterReader::Read, &reader, CUPS_RASTER_READ);
  printer_language::MemorySink sink;
  printer_language::PageStream pages(sink, printer);
  // The stream is opened before and ended after PrintRasterPages whatever its result, so tests of
  // refused and stopped jobs also see a stream that was brought to its end.
  pages.BeginStream();
  Printed printed;
  printed.result = PrintRasterPages(in, printer, halftone, pages, observer);
  pages.EndStream();
  cupsRasterClose(in);
  // Copied only after EndStream, so that bytes it adds are included, and copied because the sink
  // dies with this function.
  printed.stream.assign(sink.Bytes().begin(), sink.Bytes().end());
  return printed;
}

// A Letter page with one black box of raster pixels [x0, x1) x [y0, y1), the rest white.
RasterPage BoxPage(unsigned across, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
  RasterPage page;
  page.dpi_across = across;
  // Captured by value, since the page is returned and its function runs after these parameters are
  // gone. The box may reach past the raster: bounds of 0 to 10000 simply make every pixel black.
  page.light = [=](unsigned x, unsigned y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? 0 : 255; };
  return page;
}

pixprint::DotPage Decoded(const std::string& page, bool sixel) {
  pixprint::DotPage dots;
  std::string error;
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  // A failed decode is recorded without ending the test, and the caller still gets `dots` as the
  // decoder left it; later failures on that page may only follow from this one.
  EXPECT_TRUE(sixel ? pixspool::testing::Answer(pixprint::DecodeSixel(bytes, page.size(), dots), error)
                    : pixspool::testing::Answer(pixprint::DecodeEpson(bytes, page.size(), dots), error))
      << error;
  return dots;
}

TEST(RasterPagesTest, EveryGreyFormPrintsTheSameDots) {
  for (auto [printer, across] : {std::pair{printer_language::PagePrinter::kLa50, 144u},
                                 std::pair{printer_language::PagePrinter::kEpson, 120u}}) {
    RasterPage page = BoxPage(across, 100, 40, 300, 90);
    // Declared inside the printer loop, so streams are compared only within one printer. The 8-bit
    // W page written uncompressed sets the baseline, and the other 17 combinations of 2 depths, 3
    // spaces and 3 modes must equal it byte for byte.
    std::string first;
    for (unsigned bits : {8u, 1u})
      for (cups_cspace_t space : {CUPS_CSPACE_W, CUPS_CSPACE_SW, CUPS_CSPACE_K}) {
        page.bits = bits;
        page.space = space;
        for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED, CUPS_RASTER_WRITE_PWG}) {
          Observer observer;
          const Printed printed = Print(testing::RasterBytes({page}, mode), printer, observer);
          ASSERT_EQ(printed.result.end, RasterEnd::kDone) << printed.result.status.cause;
          EXPECT_EQ(printed.result.pages, 1);
          if (first.empty()) first = printed.stream;
          EXPECT_EQ(printed.stream, first) << bits << " bits, space " << space << ", mode " << mode;
        }
      }
  }
}

// The dots of each page of `raster` (8-bit white-is-one, whole papers) in `printer`'s printable
// area, darker than mid-grey printing: what the page stream owes, read with libcups.
std::vector<pixprint::DotPage> RasterDots(const std::string& raster,
                                          printer_language::PagePrinter printer) {
  std::vector<pixprint::DotPage> pages;
  testing::RasterReader reader{&raster};
  cups_raster_t* in = cupsRasterOpenIO(testing::RasterReader::Read, &reader, CUPS_RASTER_READ);
  cups_page_header2_t header;
  while (cupsRasterReadHeader2(in, &header)) {
    // PageSize is in points, while the area returned is used below as an offset and size in pixels
    // of the raster.
    const printer_language::PrintableArea area = printer_language::PrintableAreaOf(
        printer, printer_language::PaperSize{"", static_cast<int>(header.PageSize[0]),
                                             static_cast<int>(header.PageSize[1])});
    pixprint::DotPage page(area.width, area.height);
    std::vector<uint8_t> line(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      // Lines come in sequence, so even those in the margins must be read; skipping the read along
      // with the row would shift every later line up.
      cupsRasterReadPixels(in, line.data(), header.cupsBytesPerLine);
      const int row = static_cast<int>(y) - area.top;
      if (row < 0 || row >= area.height) continue;
      // One byte is one pixel here, so the column indexes the line directly. White is 255, hence a
      // value below 128 is a dot.
      for (int x = 0; x < area.width; ++x) page.Set(x, row, line[static_cast<size_t>(area.left + x)] < 128);
    }
    pages.push_back(page);
  }
  cupsRasterClose(in);
  return pages;
}

TEST(RasterPagesTest, DocumentsPrintTheirRasterDotForDot) {
  // Text in three sizes, rules along the printable area's edges, blank stretches, on Letter, A4
  // and Legal, rasterised by Ghostscript at each printer's grid.
  testing::TempDir dir("raster-documents");
  std::string ps = "%!PS\n";
  for (const auto& [width, height] : {std::pair{612, 792}, std::pair{595, 842}, std::pair{612, 1008}}) {
    ps += "<< /PageSize [" + std::to_string(width) + " " + std::to_string(height) + "] >> setpagedevice\n";
    // Rules at the left and right edges of the area's upper half, and along its foot.
    const std::string half = std::to_string(height / 2 - 18);
    // The right rule starts 20 points from the edge and is 2 wide, so it ends exactly on the
    // 18-point margin: 592 to 594 on Letter. An area cut off by even one dot column would show up
    // as wrong dots.
    ps += "18 " + std::to_string(height / 2) + " 1.5 " + half + " rectfill " + std::to_string(width - 20) + " " +
          std::to_string(height / 2) + " 2 " + half + " rectfill 18 18 " + std::to_string(width - 36) + " 1 rectfill\n";
    int y = height - 30;
    for (int size : {14, 11, 7}) {
      ps += "/Times-Roman findfont " + std::to_string(size) + " scalefont setfont\n";
      for (int line = 0; line < 12; ++line, y -= size + 2)
        ps += "30 " + std::to_string(y) + " moveto (Line " + std::to_string(line) +
              ": the quick brown fox jumps over the lazy dog; 0123456789 ,.;:!?) show\n";
      // Leaves a blank stretch between the sizes. On Letter the three blocks start at 762, 510 and
      // 294, and the last baseline is 195, so all the text stays on the page.
      y -= 60;
    }
    ps += "showpage\n";
  }
  for (const auto& [printer, across] : {std::pair{printer_language::PagePrinter::kLa50, 144},
                                        std::pair{printer_language::PagePrinter::kLa100, 180},
                                        std::pair{printer_language::PagePrinter::kEpson, 120}}) {
    const std::string raster = testing::ReadFile(testing::PwgRaster(ps, across, 72, dir.path()));
    const std::vector<pixprint::DotPage> expected = RasterDots(raster, printer);
    ASSERT_EQ(expected.size(), 3u);
    Observer observer;
    // No halftone, because error diffusion lets neighbouring pixels decide a dot, while RasterDots
    // judges each pixel alone.
    const Printed printed = Print(raster, printer, observer, picture::Halftone::kNone);
    ASSERT_EQ(printed.result.end, RasterEnd::kDone) << printed.result.status.cause;
    const bool sixel = printer != printer_language::PagePrinter::kEpson;
    const std::vector<std::string> pages = testing::SplitPages(printed.stream, sixel);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t n = 0; n < pages.size(); ++n) {
      const pixprint::DotPage decoded = Decoded(pages[n], sixel);
      const pixprint::DotPage& want = expected[n];
      long wrong = 0, inked = 0;
      // The decoded page can be smaller than the area, as it may end at its last dot. Looping over
      // the larger of both sizes and taking anything outside as white catches missing dots and
      // surplus ones alike; the bounds tests must come before At.
      for (int y = 0; y < std::max(want.height, decoded.height); ++y)
        for (int x = 0; x < std::max(want.width, decoded.width); ++x) {
          const bool printed_dot = x < decoded.width && y < decoded.height && decoded.At(x, y);
          const bool wanted = x < want.width && y < want.height && want.At(x, y);
          wrong += printed_dot != wanted;
          inked += wanted;
        }
      // Guards against an empty success: two blank pages would also differ in no dot.
      EXPECT_GT(inked, 10000) << "page " << n + 1;
      EXPECT_EQ(wrong, 0) << "printer " << static_cast<int>(printer) << ", page " << n + 1;
    }
  }
}

TEST(RasterPagesTest, AWholePageIsCutToThePrintableArea) {
  // The box at raster (100, 40) lands 1/4 inch in and down: at dot (100 - 36, 40 - 18) on the LA50.
  Observer observer;
  const Printed whole = Print(testing::RasterBytes({BoxPage(144, 100, 40, 300, 90)}),
                              printer_language::PagePrinter::kLa50, observer);
  const std::vector<std::string> pages = testing::SplitPages(whole.stream, true);
  ASSERT_EQ(pages.size(), 1u);
  const pixprint::DotPage dots = Decoded(pages[0], true);
  EXPECT_TRUE(dots.At(64, 22));
  // The box's last dot, since its bounds are half-open: 300 - 1 - 36 = 263 across and 90 - 1 - 18
  // = 71 down.
  EXPECT_TRUE(dots.At(263, 71));
  EXPECT_FALSE(dots.At(63, 22));
  EXPECT_FALSE(dots.At(64, 21));
  // The decoded width ends at the last inked column, 263 + 1, not at the area's full 1152.
  EXPECT_EQ(dots.width, 264);
  // A raster of the printable area alone (8 x 10.5 inches) is taken as it is.
  RasterPage area = BoxPage(144, 100, 40, 300, 90);
  // 8 inches at 144 and 10.5 inches at 72 dots an inch. No margin is taken off this time, so the
  // box stays at (100, 40).
  area.pixels_wide = 1152;
  area.pixels_high = 756;
  const Printed as_is =
      Print(testing::RasterBytes({area}), printer_language::PagePrinter::kLa50, observer);
  const pixprint::DotPage area_dots = Decoded(testing::SplitPages(as_is.stream, true).at(0), true);
  EXPECT_TRUE(area_dots.At(100, 40));
  EXPECT_FALSE(area_dots.At(99, 40));
}

TEST(RasterPagesTest, PagesThePrinterCannotPrintAreRefused) {
  // Each case departs from a printable page in one respect, and `error` is the whole message. The
  // size cases lie just past the limits: 8200 points at 144 dpi are 16400 pixels, and 7300 points
  // at 72 dpi are 7300 lines.
  struct Case {
    const char* what;
    unsigned across, down, bits;
    cups_cspace_t space;
    unsigned width_points, height_points;
    std::string error;
  } cases[] = {
      {"another resolution", 300, 300, 8, CUPS_CSPACE_W, 612, 792,
       "page 2: 300 x 300 dpi; the LA50 prints 144 x 72"},
      {"colour", 144, 72, 8, CUPS_CSPACE_RGB, 612, 792, "page 2: colour space 1 is not grey (W, SW or K)"},
      {"two bits", 144, 72, 2, CUPS_CSPACE_K, 612, 792, "page 2: 2 bits a pixel; 1 or 8 are printed"},
      {"too wide", 144, 72, 8, CUPS_CSPACE_W, 8200, 792, "page 2: 16400 pixels wide; at most 16384"},
      {"too long", 144, 72, 1, CUPS_CSPACE_K, 612, 7300, "page 2: 7300 lines long; at most 7200"},
  };
  for (const Case& c : cases) {
    RasterPage bad = BoxPage(c.across, 10, 10, 20, 20);
    bad.dpi_down = c.down;
    bad.bits = c.bits;
    bad.space = c.space;
    bad.width_points = c.width_points;
    bad.height_points = c.height_points;
    // Replaces the size given in the table for the colour case, so editing it there has no effect.
    if (c.space == CUPS_CSPACE_RGB) bad.width_points = 100, bad.height_points = 100;
    Observer observer;
    // A printable page goes first, so the refusal must name page 2 and must leave page 1 in the
    // stream.
    const Printed printed = Print(testing::RasterBytes({BoxPage(144, 100, 40, 300, 90), bad}),
                                  printer_language::PagePrinter::kLa50, observer);
    EXPECT_EQ(printed.result.end, RasterEnd::kRefused) << c.what;
    EXPECT_EQ(printed.result.status.cause, c.error) << c.what;
    EXPECT_EQ(printed.result.pages, 1) << c.what << ": the page before it printed";
    EXPECT_EQ(testing::SplitPages(printed.stream, true).size(), 1u) << c.what;
  }
}

TEST(RasterPagesTest, AStopEndsThePageAtABandAndARasterCutShortEndsIt) {
  const RasterPage black = BoxPage(120, 0, 0, 10000, 10000);
  const std::string raster = testing::RasterBytes({black, black});
  // Asked before every page and every band: the 30th time is early on the first page.
  Observer stopping(30);
  const Printed stopped = Print(raster, printer_language::PagePrinter::kEpson, stopping);
  EXPECT_EQ(stopped.result.end, RasterEnd::kStopped);
  // The interrupted page is not counted as done, although the stream does hold it as one ended
  // page.
  EXPECT_EQ(stopped.result.pages, 0);
  std::vector<std::string> pages = testing::SplitPages(stopped.stream, false);
  ASSERT_EQ(pages.size(), 1u);
  const pixprint::DotPage dots = Decoded(pages[0], false);
  EXPECT_GT(dots.height, 0);
  // 756 rows are the full printable height, 10.5 inches at 72, so fewer show that the page was
  // cut.
  EXPECT_LT(dots.height, 756);
  EXPECT_EQ(dots.height % 8, 0) << "whole passes of eight rows";
  EXPECT_EQ(stopped.stream.back(), '\f');

  Observer observer;
  // The two pages are identical and take equal space, so three quarters of the bytes end about
  // halfway down the second page.
  const Printed cut = Print(raster.substr(0, raster.size() * 3 / 4),
                            printer_language::PagePrinter::kEpson, observer);
  EXPECT_EQ(cut.result.end, RasterEnd::kRefused);
  EXPECT_EQ(cut.result.pages, 1);
  EXPECT_NE(cut.result.status.cause.find("page 2: the raster ends after"), std::string::npos)
      << cut.result.status.cause;
  EXPECT_EQ(testing::SplitPages(cut.stream, false).size(), 2u) << "the cut page ended too";
}

}  // namespace
}  // namespace pixspool::cups
