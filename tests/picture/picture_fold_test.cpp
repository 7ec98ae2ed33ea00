// Rows folded into the layout: grey levels, scaling to 800 x 240 by averages, dithering, and the
// placement under each fit.
#include "picture/picture_fold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/picture_files.h"

namespace pixspool::picture {
namespace {

using testing::Grey;
using testing::Indexed;
using testing::PngFixture;
using testing::Share;

class PictureFoldTest : public testing::PictureFileTest {};

TEST_F(PictureFoldTest, GreyLevelsByLuminanceLightestIsColourZero) {
  // High resolution: four levels.
  const int high_levels[] = {255, 170, 85, 0};
  ASSERT_TRUE(Load(Grey(800, 240, [&](int x, int) { return high_levels[x % 4]; }))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture_->colour[17][x], x % 4);
  EXPECT_EQ(picture_->colour_map[0].red, 255);
  EXPECT_EQ(picture_->colour_map[3].blue, 0);
  // Medium resolution: sixteen.
  ASSERT_TRUE(Load(Grey(384, 240, [](int x, int) { return 255 - 17 * (x % 16); }))) << error_;
  EXPECT_FALSE(picture_->high_resolution);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(picture_->colour[0][x], x % 16);
}

TEST_F(PictureFoldTest, OtherSizesAreScaledTo800By240) {
  // Grey 400 x 120: each source pixel becomes two by two.
  auto level = [](int x, int y) { return (x + y) % 2 ? 0 : 255; };
  ASSERT_TRUE(Load(Grey(400, 120, level))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  EXPECT_EQ(picture_->width, 800);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], level(x / 2, y / 2) ? 0 : 3);
  // Grey 1600 x 240: two source pixels averaged into one, 0 and 170 giving 85.
  ASSERT_TRUE(Load(Grey(1600, 240, [](int x, int) { return x % 2 ? 0 : 170; }))) << error_;
  EXPECT_EQ(picture_->colour[5][5], 2);
  // A palette picture of 1600 x 480 takes the pixel under each centre.
  ASSERT_TRUE(Load(Indexed(1600, 480, 8, 4, [](int x, int y) { return (x % 2) * 2 + y % 2; })))
      << error_;
  EXPECT_EQ(picture_->colour[10][10], 3);
  // An interlaced one reads the same.
  PngFixture interlaced = Indexed(384, 240, 4, 16, [](int x, int y) { return (x ^ y) & 15; });
  interlaced.interlaced = true;
  ASSERT_TRUE(Load(interlaced)) << error_;
  EXPECT_EQ(picture_->colour[3][12], 15);
}

TEST_F(PictureFoldTest, PicturesWiderThanAPhotoAreScaled) {
  // Grey 8000 x 240: ten source columns to each pixel, black and white by turns.
  ASSERT_TRUE(Load(Grey(8000, 240, [](int x, int) { return (x / 10) % 2 ? 0 : 255; }))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  for (int y : {0, 239})
    for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], x % 2 ? 3 : 0) << x;
  // Palette 4800 x 240: the centre of pixel x is source column 6x + 3.
  ASSERT_TRUE(Load(Indexed(4800, 240, 2, 4, [](int x, int) { return (x / 6) % 4; }))) << error_;
  for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[120][x], x % 4) << x;
}

TEST_F(PictureFoldTest, IndexTooLargeIsRefusedEvenWhereScalingSkipsIt) {
  // 1600 x 480 takes the odd columns and rows only; the bad index sits at (0, 0).
  EXPECT_FALSE(Load(Indexed(1600, 480, 8, 8, [](int x, int y) { return x + y == 0 ? 5 : 1; })));
  EXPECT_NE(error_.find("index 5 is above 3"), std::string::npos) << error_;
}

TEST_F(PictureFoldTest, DitheringMakesHalftonesOfBlackAndWhite) {
  for (Halftone dither : {Halftone::kAuto, Halftone::kFloydSteinberg, Halftone::kOrdered}) {
    load_.dither = dither;
    for (int grey : {128, 64, 200}) {
      // Of another size than the layout, so scaled too.
      ASSERT_TRUE(Load(Grey(1000, 300, [&](int, int) { return grey; }))) << error_;
      const double black = Share(*picture_, 3);
      EXPECT_NEAR(black, (255 - grey) / 255.0, 0.02) << int(dither) << " grey " << grey;
      EXPECT_NEAR(Share(*picture_, 0) + black, 1.0, 1e-9) << "only white and black";
    }
  }
  // Medium resolution's black is colour 15.
  load_.dither = Halftone::kFloydSteinberg;
  ASSERT_TRUE(Load(Grey(384, 240, [](int, int) { return 128; }))) << error_;
  EXPECT_NEAR(Share(*picture_, 15), 0.5, 0.02);
}

TEST_F(PictureFoldTest, DitheringKeepsTwoLevelPicturesAndAutoKeepsPalettes) {
  auto two = [](int x, int y) { return (x * 3 + y * 7) % 5 < 2 ? 0 : 255; };
  for (Halftone dither : {Halftone::kAuto, Halftone::kFloydSteinberg, Halftone::kOrdered}) {
    load_.dither = dither;
    ASSERT_TRUE(Load(Grey(800, 240, two))) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], two(x, y) ? 0 : 3);
  }
  auto index = [](int x, int y) { return (x + y) % 4; };
  load_.dither = Halftone::kAuto;
  ASSERT_TRUE(Load(Indexed(800, 240, 2, 4, index))) << error_;
  EXPECT_EQ(picture_->colour[7][2], 1);
  // Asked to dither, a palette picture goes by its colours: the palette below is black and white.
  load_.dither = Halftone::kFloydSteinberg;
  PngFixture bw = Indexed(800, 240, 2, 4, index);
  bw.palette = {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  ASSERT_TRUE(Load(bw)) << error_;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture_->colour[0][x], x % 2 ? 3 : 0) << x;
}

// auto decides from the palette: one that fits the layout keeps its indexes (no dither is ever
// needed), as none does, scaled or not; an index past such a palette (which only a broken file
// holds) is its darkest colour, where none refuses it.
TEST_F(PictureFoldTest, AutoKeepsAPaletteThatFitsAsNoneDoes) {
  for (int width : {800, 1600}) {
    SCOPED_TRACE(width);
    auto index = [](int x, int y) { return (x / 2 + y) % 4; };
    load_.dither = Halftone::kNone;
    ASSERT_TRUE(Load(Indexed(width, 240, 8, 4, index))) << error_;
    auto none = std::make_unique<Picture>(*picture_);
    load_.dither = Halftone::kAuto;
    ASSERT_TRUE(Load(Indexed(width, 240, 8, 4, index))) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], none->colour[y][x]) << x << "," << y;
    EXPECT_EQ(picture_->colour_map[3].red, none->colour_map[3].red);
  }
  // Index 200 in a four-colour palette whose darkest colour is index 2.
  auto stray = [](int x, int y) { return x == 10 && y == 10 ? 200 : x % 2; };
  PngFixture broken = Indexed(800, 240, 8, 4, stray);
  broken.palette = {{255, 255, 255}, {200, 200, 200}, {10, 10, 10}, {90, 90, 90}};
  load_.dither = Halftone::kAuto;
  ASSERT_TRUE(Load(broken)) << error_;
  EXPECT_EQ(picture_->colour[10][10], 2);
  EXPECT_EQ(picture_->colour[10][11], 1);
  load_.dither = Halftone::kNone;
  EXPECT_FALSE(Load(broken));
  EXPECT_NE(error_.find("colour index 200 is above 3"), std::string::npos) << error_;
}

TEST_F(PictureFoldTest, FitFillAndStretchPlaceThePicture) {
  // 300 x 300, black in its top 50 rows: on 2:1 dots it fits 480 pixels wide, centred.
  auto top_band = [](int, int y) { return y < 50 ? 0 : 255; };
  struct Case {
    Fit fit;
    double aspect;
    int printed_width;
    Layout layout;
    int first_column, end_column;  // black columns in row 0
    int black_rows;                // black rows in the middle column
  } cases[] = {
      {Fit::kFit, 2.0, 0, Layout::kHigh, 160, 640, 40},
      {Fit::kFit, 2.0, 792, Layout::kHigh, 156, 636, 40},
      {Fit::kFit, 1.0, 0, Layout::kMedium, 72, 312, 40},
      {Fit::kFill, 2.0, 0, Layout::kHigh, 0, 0, 0},  // rows 60-240 of the picture shown
      {Fit::kStretch, 2.0, 0, Layout::kHigh, 0, 800, 40},
      {Fit::kStretch, 2.0, 792, Layout::kHigh, 0, 792, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.fit)) + " aspect " + std::to_string(c.aspect));
    load_ = PictureLoad{c.layout, Halftone::kNone, c.fit, c.aspect, c.printed_width};
    ASSERT_TRUE(Load(Grey(300, 300, top_band))) << error_;
    for (int x = 0; x < picture_->width; ++x)
      ASSERT_EQ(picture_->colour[0][x] != 0, x >= c.first_column && x < c.end_column) << x;
    int rows = 0;
    for (int y = 0; y < 240; ++y) rows += picture_->colour[y][picture_->width / 2] != 0;
    EXPECT_EQ(rows, c.black_rows);
  }
  // A wide picture fits the whole width, its height cut to keep its proportions.
  load_ = PictureLoad{Layout::kHigh, Halftone::kNone, Fit::kFit, 2.0, 0};
  ASSERT_TRUE(Load(Grey(1000, 100, [](int, int) { return 0; }))) << error_;
  EXPECT_NEAR(Share(*picture_, 3), 40.0 / 240, 1e-9);  // 800 / 10 / 2 = 40 rows
  // The layout's own size is taken pixel for pixel whatever the fit.
  load_.fit = Fit::kFill;
  ASSERT_TRUE(Load(Grey(800, 240, top_band))) << error_;
  EXPECT_NEAR(Share(*picture_, 3), 50.0 / 240, 1e-9);
}

}  // namespace
}  // namespace pixspool::picture
