// The PNG reader: palette pictures keep their indexes, colour and alpha by luminance over white,
// interlaced pictures as plain ones, indexes the layout cannot hold refused.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/picture_files.h"

namespace pixspool::platform {
namespace {

using testing::Grey;
using testing::Indexed;
using testing::PngFixture;

class PngTest : public testing::PictureFileTest {};

TEST_F(PngTest, PalettePicturesKeepTheirIndexes) {
  struct Case {
    int width, bit_depth, colours;
    bool high;
  } cases[] = {{800, 2, 4, true}, {800, 8, 200, true}, {384, 4, 16, false}, {384, 8, 16, false}};
  for (const Case& c : cases) {
    int top = c.high ? 4 : 16;
    auto index = [&](int x, int y) { return (x * 7 + y * 3) % top; };
    ASSERT_TRUE(Load(Indexed(c.width, 240, c.bit_depth, c.colours, index))) << error_;
    EXPECT_EQ(picture_->high_resolution, c.high);
    EXPECT_EQ(picture_->width, c.width);
    EXPECT_EQ(picture_->height, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(picture_->colour[y][x], index(x, y)) << x << "," << y;
    EXPECT_EQ(picture_->colour_map[3].red, 30);
    EXPECT_EQ(picture_->colour_map[3].green, 252);
  }
}

TEST_F(PngTest, IndexTooLargeForTheLayoutIsRefused) {
  struct Case {
    int width, bad;
    const char* highest;
  } cases[] = {{800, 4, "3"}, {800, 255, "3"}, {384, 16, "15"}, {1000, 7, "3"}};
  for (const Case& c : cases) {
    auto index = [&](int x, int y) { return x == 100 && y == 200 ? c.bad : 1; };
    EXPECT_FALSE(Load(Indexed(c.width, 240, 8, 256, index)));
    EXPECT_NE(error_.find("index " + std::to_string(c.bad)), std::string::npos) << error_;
    EXPECT_NE(error_.find(std::string("above ") + c.highest), std::string::npos) << error_;
  }
}

TEST_F(PngTest, ColourAndAlphaGoByLuminanceOverWhite) {
  PngFixture fixture{800, 240, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}};
  const uint8_t pixels[][4] = {
      {255, 255, 255, 255},  // white: 0
      {0, 0, 0, 255},        // black: 3
      {0, 0, 0, 0},          // transparent over white: 0
      {0, 255, 0, 255},      // green, luminance 150: 1
      {0, 0, 255, 255},      // blue, luminance 29: 3
  };
  const int expected[] = {0, 3, 0, 1, 3};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) fixture.samples.insert(fixture.samples.end(), pixels[x % 5], pixels[x % 5] + 4);
  ASSERT_TRUE(Load(fixture)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
  // The same opaque colours without an alpha channel.
  PngFixture rgb{800, 240, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  const uint8_t white[3] = {255, 255, 255};  // in place of the transparent pixel
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint8_t* from = x % 5 == 2 ? white : pixels[x % 5];
      rgb.samples.insert(rgb.samples.end(), from, from + 3);
    }
  ASSERT_TRUE(Load(rgb)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
}

TEST_F(PngTest, InterlacedPicturesScaleAsPlainOnes) {
  const std::function<int(int, int)> level = [](int x, int y) { return (x * 5 + y * 11) % 256; };
  const std::function<int(int, int)> index = [](int x, int y) { return (x / 3 + y) % 4; };
  for (PngFixture fixture : {Grey(1001, 333, level), Grey(800, 240, level), Indexed(1601, 250, 2, 4, index),
                             Grey(7, 5, level), Indexed(384, 240, 4, 16, index)}) {
    ASSERT_TRUE(Load(fixture)) << error_;
    auto plain = std::make_unique<Picture>(*picture_);
    fixture.interlaced = true;
    ASSERT_TRUE(Load(fixture)) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < picture_->width; ++x)
        ASSERT_EQ(picture_->colour[y][x], plain->colour[y][x])
            << fixture.width << ": " << x << "," << y;
  }
}

}  // namespace
}  // namespace pixspool::platform
