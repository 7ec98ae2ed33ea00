// The page headers a thread reads through libcups, kept as they came, and a 1-bit page shown to
// PAPPL as 8-bit rows of its bytes whose every row libcups still reads whole.
#include "printer_app/raster_header.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/raster_files.h"

namespace pixspool::printer_app {
namespace {

using testing::RasterPage;

TEST(RasterHeaderTest, EachPageIsKeptAsSentAndA1BitPageShownAsItsBytes) {
  // A 1-bit page 1001 dots wide (126 bytes a line, the last one part used), then an 8-bit one.
  RasterPage black;
  black.bits = 1;
  black.space = CUPS_CSPACE_K;
  black.pixels_wide = 1001;
  black.pixels_high = 40;
  black.light = [](unsigned x, unsigned) { return x >= 1000 ? 0 : 255; };
  RasterPage grey;
  grey.pixels_wide = 300;
  grey.pixels_high = 20;
  const std::string bytes = testing::RasterBytes({black, grey});
  testing::RasterReader reader{&bytes};
  cups_raster_t* raster = cupsRasterOpenIO(testing::RasterReader::Read, &reader, CUPS_RASTER_READ);
  ASSERT_NE(raster, nullptr);

  cups_page_header2_t shown;
  ASSERT_TRUE(cupsRasterReadHeader2(raster, &shown));
  const cups_page_header2_t* kept = LastPageHeaderRead();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->cupsBitsPerColor, 1u);
  EXPECT_EQ(kept->cupsWidth, 1001u);
  EXPECT_EQ(shown.cupsBitsPerColor, 8u);
  EXPECT_EQ(shown.cupsBitsPerPixel, 8u);
  EXPECT_EQ(shown.cupsWidth, 126u);
  EXPECT_EQ(shown.cupsBytesPerLine, 126u);
  EXPECT_EQ(shown.cupsHeight, 40u) << "every row still PAPPL's to read";
  std::vector<unsigned char> row(shown.cupsBytesPerLine);
  for (unsigned y = 0; y < shown.cupsHeight; ++y) {
    ASSERT_EQ(cupsRasterReadPixels(raster, row.data(), shown.cupsBytesPerLine), shown.cupsBytesPerLine);
    EXPECT_EQ(row[125], 0x80) << "dot 1000 black, row " << y;
  }

  ASSERT_TRUE(cupsRasterReadHeader2(raster, &shown));
  EXPECT_EQ(LastPageHeaderRead()->cupsBitsPerColor, 8u);
  EXPECT_EQ(shown.cupsWidth, 300u) << "an 8-bit page shown as it is";
  // Another thread has read none.
  std::thread([] { EXPECT_EQ(LastPageHeaderRead(), nullptr); }).join();
  cupsRasterClose(raster);
}

}  // namespace
}  // namespace pixspool::printer_app
