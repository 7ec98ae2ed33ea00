// Raster documents from files, as libcups writes them: PWG and Apple raster streams one after
// another read page by page with their own headers and rows, and each way a document can stop
// short said.
#include "printer_app/raster_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/raster_files.h"

namespace pixspool::printer_app {
namespace {

using testing::RasterBytes;
using testing::RasterPage;

/// A page `wide` dots across and 30 rows down whose dot (x, y) is (x + y + mark) mod 256.
RasterPage Page(unsigned wide, int mark) {
  RasterPage page;
  page.pixels_wide = wide;
  page.pixels_high = 30;
  page.light = [mark](unsigned x, unsigned y) { return static_cast<int>((x + y + mark) % 256); };
  return page;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// What reading `bytes` as a document gives: each page's width and whether its rows came as
/// written, and why it stopped.
struct Reading {
  std::vector<unsigned> widths;
  std::vector<bool> rows_right;
  std::string why;
};

Reading Read(const std::string& bytes, const std::vector<int>& marks = {}) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::fflush(file.get());
  std::rewind(file.get());
  RasterDocument document(fileno(file.get()));
  Reading reading;
  cups_page_header2_t header;
  std::vector<unsigned char> row(kMaxRasterRowBytes);
  while (document.NextPage(header)) {
    const size_t page = reading.widths.size();
    reading.widths.push_back(header.cupsWidth);
    bool right = true;
    for (unsigned y = 0; y < header.cupsHeight && right; ++y) {
      if (!document.ReadRow(row.data(), header.cupsBytesPerLine)) {
        right = false;
        break;
      }
      const int mark = page < marks.size() ? marks[page] : 0;
      for (unsigned x = 0; x < header.cupsWidth; x += 37)
        right = right && row[x] == (x + y + mark) % 256;
    }
    reading.rows_right.push_back(right);
  }
  reading.why = document.Why() == nullptr ? "" : document.Why();
  return reading;
}

TEST(RasterDocumentTest, StreamsOneAfterAnotherAreReadPageByPage) {
  // As a spooler sends a job of three documents: PWG, Apple (whose resolution is square), PWG.
  RasterPage apple = Page(256, 2);
  apple.dpi_down = apple.dpi_across;
  const std::string bytes = RasterBytes({Page(300, 0), Page(500, 1)}, CUPS_RASTER_WRITE_PWG) +
                            RasterBytes({apple}, CUPS_RASTER_WRITE_APPLE) +
                            RasterBytes({Page(411, 3)}, CUPS_RASTER_WRITE_PWG);
  const Reading reading = Read(bytes, {0, 1, 2, 3});
  EXPECT_EQ(reading.widths, (std::vector<unsigned>{300, 500, 256, 411}));
  EXPECT_EQ(reading.rows_right, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(reading.why, "") << "ended where its last stream ends";
}

TEST(RasterDocumentTest, EachWayADocumentStopsShortIsSaid) {
  const std::string one = RasterBytes({Page(300, 0)}, CUPS_RASTER_WRITE_PWG);
  const std::string two = RasterBytes({Page(300, 0), Page(300, 0)}, CUPS_RASTER_WRITE_PWG);
  RasterPage wide = Page(kMaxRasterRowBytes + 1, 0);
  wide.pixels_high = 1;
  struct Case {
    const char* name;
    std::string bytes;
    size_t pages;  // begun
    const char* why;
  };
  const Case cases[] = {
      {"empty", "", 0, "it is empty"},
      {"not raster", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n", 0, "it is not PWG or Apple raster"},
      {"cut in a row", one.substr(0, one.size() / 2), 1, "it ends in the middle of a page"},
      {"cut in the second header", two.substr(0, one.size() + 200), 1,
       "it ends in the middle of a page's header"},
      {"a stream's start cut", one + "RaS", 1, "it ends in the middle of a page's header"},
      {"something else after a stream", one + std::string(2000, 'x'), 1,
       "a page's header cannot be read"},
      {"a stream with nothing after its sync", one + "RaS2", 1, ""},
      {"a page wider than read", RasterBytes({wide}, CUPS_RASTER_WRITE_PWG), 0,
       "a page is larger than the printers print"},
  };
  for (const Case& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.widths.size(), c.pages) << c.name;
    EXPECT_EQ(reading.why, c.why) << c.name;
  }
}

}  // namespace
}  // namespace pixspool::printer_app
