// The GIF reader into a row sink of the test's own: an interlaced frame's rows once each, whole
// and in order, as the same frame written plainly; its palette with the indexes.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/capture_fakes.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

// A GIF of a `width` x `height` screen whose first frame at (left, top) has pixel (x, y) of index
// (x + 2y) mod 4, its rows in interlaced order if `interlace`; `transparent` (-1: none) from a
// graphic control extension; a second frame after it.
void WriteGif(const fs::path& path, int width, int height, int left, int top, int frame_width,
              int frame_height, bool interlace, int transparent = -1) {
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
  int code = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
  ASSERT_NE(gif, nullptr);
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
  }
  EGifPutImageDesc(gif, left, top, frame_width, frame_height, interlace, nullptr);
  std::vector<int> order;
  for (int pass = 0; pass < 4; ++pass)
    for (int y = "\0\4\2\1"[pass]; y < frame_height; y += "\10\10\4\2"[pass]) order.push_back(y);
  for (int r = 0; r < frame_height; ++r) {
    const int y = interlace ? order[r] : r;
    std::vector<GifPixelType> row(frame_width);
    for (int x = 0; x < frame_width; ++x) row[x] = static_cast<GifPixelType>((x + 2 * y) % 4);
    EGifPutLine(gif, row.data(), frame_width);
  }
  GifPixelType two[2] = {3, 3};  // a second frame, not to be shown
  EGifPutImageDesc(gif, 0, 0, 2, 1, false, nullptr);
  EGifPutLine(gif, two, 2);
  GifFreeMapObject(map);
  EGifCloseFile(gif, &code);
}

TEST(GifTest, AnInterlacedFrameComesInOrderAsIndexesWithItsPalette) {
  TempDir dir;
  std::string error;
  WriteGif(dir.path() / "p.gif", 19, 11, 0, 0, 19, 11, false);
  WriteGif(dir.path() / "i.gif", 19, 11, 0, 0, 19, 11, true);
  RecordingSink plain_gif, interlaced_gif;
  ASSERT_TRUE(ReadRows(dir.path() / "p.gif", plain_gif, error)) << error;
  ASSERT_TRUE(ReadRows(dir.path() / "i.gif", interlaced_gif, error)) << error;
  EXPECT_TRUE(interlaced_gif.shape.indexed);
  EXPECT_EQ(interlaced_gif.shape.palette_size, 4);
  EXPECT_EQ(interlaced_gif.shape.palette[1].red, 255);
  EXPECT_EQ(interlaced_gif.rows, plain_gif.rows);
  EXPECT_EQ(plain_gif.rows[10][5], (5 + 20) % 4);
}

TEST(GifTest, TransparencyAndAnUncoveredScreenArePaperWhite) {
  TempDir dir;
  std::string error;
  // Index 1 transparent: luminances, red's (76) gone to white.
  WriteGif(dir.path() / "t.gif", 12, 9, 0, 0, 12, 9, false, 1);
  RecordingSink transparent;
  ASSERT_TRUE(ReadRows(dir.path() / "t.gif", transparent, error)) << error;
  EXPECT_FALSE(transparent.shape.indexed);
  EXPECT_EQ(transparent.rows[0][0], 0);    // index 0, black
  EXPECT_EQ(transparent.rows[0][1], 255);  // index 1, transparent
  EXPECT_EQ(transparent.rows[0][2], 150);  // index 2, green
  // A 12 x 9 frame at (3, 4) of a 20 x 15 screen, interlaced: white around it.
  WriteGif(dir.path() / "f.gif", 20, 15, 3, 4, 12, 9, true);
  RecordingSink framed;
  ASSERT_TRUE(ReadRows(dir.path() / "f.gif", framed, error)) << error;
  ASSERT_EQ(framed.rows.size(), 15u);
  EXPECT_EQ(framed.shape.width, 20u);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 3 && x < 15 && y >= 4 && y < 13;
      const int luminance[4] = {0, 76, 150, 255};
      ASSERT_EQ(framed.rows[y][x], inside ? luminance[(x - 3 + 2 * (y - 4)) % 4] : 255) << x << "," << y;
    }
  // Cut short, a GIF is refused.
  const std::string whole = ReadFileBytes(dir.path() / "f.gif");
  std::ofstream(dir.path() / "cut.gif", std::ios::binary) << whole.substr(0, 30);
  RecordingSink cut;
  EXPECT_FALSE(ReadRows(dir.path() / "cut.gif", cut, error));
  EXPECT_EQ(error, "not a valid GIF file: the file ends too early (truncated)");
}

// Folded into a layout of another size (sums of areas, not pixel for pixel), the screen a frame
// leaves uncovered is paper white (colour 0) under every dither, as it is on a page.
TEST(GifTest, AnUncoveredScreenIsPaperWhiteInTheLayouts) {
  TempDir dir;
  WriteGif(dir.path() / "f.gif", 20, 15, 3, 4, 12, 9, false);
  struct Case {
    picture::Layout layout;
    picture::Halftone dither;
  } const cases[] = {
      {picture::Layout::kHigh, picture::Halftone::kAuto},
      {picture::Layout::kHigh, picture::Halftone::kNone},
      {picture::Layout::kHigh, picture::Halftone::kFloydSteinberg},
      {picture::Layout::kMedium, picture::Halftone::kOrdered},
      {picture::Layout::kMedium, picture::Halftone::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout) * 10 + static_cast<int>(c.dither));
    picture::PictureLoad load;
    load.layout = c.layout;
    load.dither = c.dither;
    load.fit = picture::Fit::kStretch;
    auto picture = std::make_unique<picture::Picture>();
    const platform::Status read =
        picture::ReadPictureFile((dir.path() / "f.gif").string(), load, *picture);
    ASSERT_TRUE(read.Ok()) << read.cause;
    int uncovered = 0, dark = 0;
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x) {
        // The source pixels this layout pixel averages: [x * 20 / width, (x + 1) * 20 / width).
        const int from_x = x * 20 / picture->width, to_x = ((x + 1) * 20 - 1) / picture->width;
        const int from_y = y * 15 / picture->height, to_y = ((y + 1) * 15 - 1) / picture->height;
        const bool outside = to_x < 3 || from_x >= 15 || to_y < 4 || from_y >= 13;
        if (outside) {
          ++uncovered;
          ASSERT_EQ(picture->colour[y][x], 0) << x << "," << y;
        } else if (picture->colour[y][x] != 0) {
          ++dark;
        }
      }
    EXPECT_GT(uncovered, picture->width * picture->height / 3);
    EXPECT_GT(dark, 0);  // the frame itself prints
  }
}

}  // namespace
}  // namespace pixspool::testing
