// The built-in test pictures: framed, every colour of the layout used, neither mirror nor flip of
// itself.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <memory>

namespace pixspool::picture {
namespace {

// Draws both built-in pictures into the same Picture, one after the other, and scans the pixels
// for range, use of every colour, a frame and asymmetry. The second drawing must therefore replace
// the size and resolution left by the first.
TEST(BuiltInPictureTest, FramedInRangeAndNotSymmetric) {
  auto p = std::make_unique<Picture>();
  for (bool high : {true, false}) {
    if (high)
      BuiltInHighPicture(*p);
    else
      BuiltInMediumPicture(*p);
    const int w = high ? 800 : 384, top = high ? 3 : 15;
    EXPECT_EQ(p->high_resolution, high);
    EXPECT_EQ(p->width, w);
    bool used[16] = {};
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < w; ++x) {
        // This has to stop the test before the next line, which uses the colour as an index into
        // the 16 flags.
        ASSERT_LE(p->colour[y][x], top);
        used[p->colour[y][x]] = true;
      }
    for (int c = 0; c <= top; ++c) EXPECT_TRUE(used[c]) << "colour " << c;
    for (int x = 0; x < w; ++x) EXPECT_TRUE(p->colour[0][x] && p->colour[239][x]) << x;
    for (int y = 0; y < 240; ++y) EXPECT_TRUE(p->colour[y][0] && p->colour[y][w - 1]) << y;
    int mirror_diff = 0, flip_diff = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < w; ++x) {
        // A differing pair is counted from both of its ends, so more than 1000 means over 500
        // unlike pairs.
        mirror_diff += p->colour[y][x] != p->colour[y][w - 1 - x];
        flip_diff += p->colour[y][x] != p->colour[239 - y][x];
      }
    EXPECT_GT(mirror_diff, 1000);
    EXPECT_GT(flip_diff, 1000);
  }
}

}  // namespace
}  // namespace pixspool::picture
