// The PBM, PGM and PPM reader: every format, raw and plain, and broken files refused with their
// reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/picture_files.h"

namespace pixspool::picture {
namespace {


using testing::Pnm;

// Writes PNM text to a file in the fixture's directory and reads it back, leaving either a picture
// or an error text for the test to look at. One test sends generated greys through raw and plain
// formats at several maximum values and compares the pixels one by one. The other feeds in cut or
// contradictory files and searches the error for the reason.
class PnmTest : public testing::PictureFileTest {
 protected:
  bool LoadText(const std::string& text, const std::string& name = "p.pnm") {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ReadFile opens it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return ReadFile(dir_ / name);
  }
};

TEST_F(PnmTest, EveryFormatReadsItsPixels) {
  const int levels[] = {255, 170, 85, 0};
  auto grey = [&](int x, int y) { return levels[(x + y / 3) % 4]; };
  auto two = [](int x, int y) { return (x / 3 + y) % 2 ? 0 : 255; };
  struct Case {
    char format;
    int maxval;
    bool bitmap;
  } cases[] = {{'1', 1, true}, {'4', 1, true},    {'2', 255, false}, {'5', 255, false},
               {'5', 65535, false}, {'2', 1000, false}, {'3', 255, false}, {'6', 65535, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("P") + c.format + " maxval " + std::to_string(c.maxval));
    // The two lambdas have different types, so both arms are wrapped in std::function to give the
    // conditional one common type.
    const auto& level = c.bitmap ? std::function<int(int, int)>(two) : std::function<int(int, int)>(grey);
    ASSERT_TRUE(LoadText(Pnm(c.format, 800, 240, c.maxval, level))) << error_;
    EXPECT_TRUE(picture_->high_resolution);
    // Levels 85 apart land on the four colours with white as 0: 255 gives 3 - 3 = 0, 170 gives 1,
    // 0 gives 3.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x)
        ASSERT_EQ(picture_->colour[y][x], 3 - level(x, y) / 85) << x << "," << y;
  }
  // 384 x 240 is medium resolution, as for PNG.
  ASSERT_TRUE(LoadText(Pnm('5', 384, 240, 255, [](int x, int) { return 255 - 17 * (x % 16); })));
  EXPECT_FALSE(picture_->high_resolution);
  // Sixteen greys 17 apart map one to one: x = 5 is level 170 and colour 5, and x = 16 starts
  // again at white.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(picture_->colour[100][x], x % 16);
}

TEST_F(PnmTest, BrokenFilesAreRefusedWithAReason) {
  std::string whole = Pnm('6', 40, 30, 255, [](int x, int) { return x * 6; });
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {whole.substr(0, whole.size() - 5), "truncated"},
      {"P5 10", "truncated"},
      {"P2 2 2 255\n1 2 3 300\n", "above the maximum value"},
      {"P2 2 2 0\n", "maximum value is not 1 to 65535"},
      {"P5 2 x 255 ", "no height"},
      {"P1 2 1\n0 2\n", "neither 0 nor 1"},
      {"P4 0 10\n", "no pixels"},
      {"P4 9000 9000\n", "9000 x 9000 pixels, more than the 67108864 (8192 x 8192)"},
      {"P7\nWIDTH 1\n", "not a PNG, PNM, JPEG or GIF picture"},
      {"", "not a PNG, PNM, JPEG or GIF picture"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadText(c.text)) << c.text;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << c.text << ": " << error_;
  }
}

}  // namespace
}  // namespace pixspool::picture
