// The printers' grids and lines, the papers by name, and each printable area in dots.
#include "printer_language/page_geometry.h"

#include <gtest/gtest.h>

namespace pixspool::printer_language {
namespace {

TEST(PageGeometryTest, PrintableAreas) {
  struct Case {
    PagePrinter printer;
    Paper paper;
    PrintableArea area;
  } cases[] = {
      // 1/4 inch margins; the 8-inch line is the width on Letter and Legal, A4 is narrower.
      {PagePrinter::kLa50, Paper::kLetter, {36, 18, 1152, 756}},
      {PagePrinter::kLa100, Paper::kLetter, {45, 18, 1440, 756}},
      {PagePrinter::kEpson, Paper::kLetter, {30, 18, 960, 756}},
      {PagePrinter::kLa50, Paper::kA4, {36, 18, 1118, 806}},
      {PagePrinter::kLa100, Paper::kA4, {45, 18, 1397, 806}},
      {PagePrinter::kEpson, Paper::kA4, {30, 18, 931, 806}},
      {PagePrinter::kLa50, Paper::kLegal, {36, 18, 1152, 972}},
      {PagePrinter::kEpson, Paper::kLegal, {30, 18, 960, 972}},
  };
  for (const Case& c : cases) {
    const PrintableArea area = PrintableAreaOf(c.printer, c.paper);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.width, c.area.width) << PaperSizeOf(c.paper).name;
    EXPECT_EQ(area.height, c.area.height) << PaperSizeOf(c.paper).name;
    EXPECT_LE(area.width, LineDots(c.printer));
  }
  EXPECT_EQ(LineDots(PagePrinter::kLa100), kMaxLineDots);
}

TEST(PageGeometryTest, PaperSizesFromAFileOfAnyNumber) {
  // A raster header's paper size is any number; the area stays within the line and never wraps.
  const PrintableArea huge = PrintableAreaOf(PagePrinter::kLa50, PaperSize{"", 939524059, 939524059});
  EXPECT_EQ(huge.width, LineDots(PagePrinter::kLa50));
  EXPECT_GT(huge.height, 0);
  const PrintableArea tiny = PrintableAreaOf(PagePrinter::kEpson, PaperSize{"", 10, -5});
  EXPECT_EQ(tiny.width, 0);
  EXPECT_EQ(tiny.height, 0);
}

TEST(PageGeometryTest, IppMediaSizesAreThePapersOwn) {
  // IPP gives a paper in hundredths of a millimetre; to the nearest point it is the paper CUPS,
  // libpaper and pixprint lay out, so a job on A4 has pixprint's A4 area (806 LA50 rows, not 805).
  struct Case {
    int width, length;  // hundredths of a millimetre, as media-col's media-size
    int width_points, height_points;
  } cases[] = {
      {21590, 27940, 612, 792},   // na_letter_8.5x11in
      {21000, 29700, 595, 842},   // iso_a4_210x297mm: 595.3 x 841.9
      {21590, 35560, 612, 1008},  // na_legal_8.5x14in
      {10160, 15240, 288, 432},   // na_index-4x6_4x6in
      {0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const PaperSize size = PaperSizeOfMedia(c.width, c.length);
    EXPECT_EQ(size.width_points, c.width_points) << c.width;
    EXPECT_EQ(size.height_points, c.height_points) << c.length;
  }
  for (PagePrinter printer : {PagePrinter::kLa50, PagePrinter::kLa100, PagePrinter::kEpson}) {
    const PrintableArea a4 = PrintableAreaOf(printer, PaperSizeOfMedia(21000, 29700));
    const PrintableArea paper = PrintableAreaOf(printer, Paper::kA4);
    EXPECT_EQ(a4.width, paper.width);
    EXPECT_EQ(a4.height, paper.height);
  }
}

TEST(PageGeometryTest, NamesAndProtocols) {
  Paper paper = Paper::kLetter;
  EXPECT_TRUE(ParsePaper("A4", paper));
  EXPECT_EQ(paper, Paper::kA4);
  EXPECT_TRUE(ParsePaper("legal", paper));
  EXPECT_EQ(paper, Paper::kLegal);
  EXPECT_FALSE(ParsePaper("a5", paper));
  EXPECT_EQ(paper, Paper::kLegal) << "left as it was";
  EXPECT_EQ(PagePrinterOf(Protocol::kSixelLa100), PagePrinter::kLa100);
  EXPECT_EQ(PagePrinterOf(Protocol::kEpsonCorrected), PagePrinter::kEpson);
  EXPECT_EQ(PagePrinterOf(Protocol::kEpsonUncorrected), PagePrinter::kEpson);
}

// Each printer by its one name and back, and its dump protocol; names are exact.
TEST(PageGeometryTest, EachPrinterByItsName) {
  const struct {
    const char* name;
    PagePrinter printer;
    Protocol corrected, uncorrected;
  } cases[] = {
      {"la50", PagePrinter::kLa50, Protocol::kSixelLa50, Protocol::kSixelLa50},
      {"la100", PagePrinter::kLa100, Protocol::kSixelLa100, Protocol::kSixelLa100},
      {"epson", PagePrinter::kEpson, Protocol::kEpsonCorrected, Protocol::kEpsonUncorrected},
  };
  for (const auto& c : cases) {
    PagePrinter printer = PagePrinter::kLa50;
    EXPECT_TRUE(ParsePrinter(c.name, printer)) << c.name;
    EXPECT_EQ(printer, c.printer) << c.name;
    EXPECT_STREQ(PrinterName(c.printer), c.name);
    EXPECT_EQ(ProtocolOf(c.printer), c.corrected) << c.name;
    EXPECT_EQ(ProtocolOf(c.printer, false), c.uncorrected) << c.name;
    EXPECT_EQ(PagePrinterOf(ProtocolOf(c.printer)), c.printer) << c.name;
  }
  for (const char* other : {"LA50", "la5", "", "epson-uncorrected", "la100 "}) {
    PagePrinter printer = PagePrinter::kLa100;
    EXPECT_FALSE(ParsePrinter(other, printer)) << other;
    EXPECT_EQ(printer, PagePrinter::kLa100) << "left as it was";
  }
}

}  // namespace
}  // namespace pixspool::printer_language
