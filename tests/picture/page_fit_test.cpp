// A picture's rows fitted to a page: the placement under each fit, averages when shrunk, repeats
// when enlarged, the reduced-decode hint, a short picture completed with paper.
#include "picture/page_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixspool::picture {
namespace {

TEST(PageFitTest, Placement) {
  const PageFrame frame{1152, 756, 2.0};  // Letter on the LA50
  struct Case {
    uint32_t width, height;
    Fit fit;
    PagePlacement placed;
  } cases[] = {
      {800, 1050, Fit::kFit, {0, 0, 1152, 756}},         // the frame's own proportions
      {400, 100, Fit::kFit, {0, 306, 1152, 144}},        // wide: the whole width, centred down
      {100, 400, Fit::kFit, {387, 0, 378, 756}},         // tall: the whole height, centred across
      {400, 100, Fit::kFill, {-2448, 0, 6048, 756}},      // covers the frame, overflow cut
      {400, 100, Fit::kStretch, {0, 0, 1152, 756}},
  };
  for (const Case& c : cases) {
    const PagePlacement placed = PlaceOnPage(c.width, c.height, frame, c.fit);
    EXPECT_EQ(placed.left, c.placed.left) << c.width << "x" << c.height;
    EXPECT_EQ(placed.top, c.placed.top) << c.width << "x" << c.height;
    EXPECT_EQ(placed.width, c.placed.width) << c.width << "x" << c.height;
    EXPECT_EQ(placed.height, c.placed.height) << c.width << "x" << c.height;
  }
}

// Keeps the placement and every dot row.
class Rows final : public PageDotRows {
 public:
  platform::Status Placed(const PagePlacement& placement) override {
    placed = placement;
    return {};
  }
  platform::Status DotRow(const uint8_t* dots) override {
    rows.emplace_back(dots, dots + placed.width);
    return {};
  }
  PagePlacement placed;
  std::vector<std::vector<uint8_t>> rows;
};

// Feeds a grey picture given as rows of '#' (black) and '.' (white).
Rows Fitted(const std::vector<std::string>& picture, const PageFrame& frame, Fit fit, size_t rows_given = 99) {
  Rows out;
  PageFit page(frame, fit, Halftone::kNone, false, out);
  PictureShape shape;
  shape.width = static_cast<uint32_t>(picture[0].size());
  shape.height = static_cast<uint32_t>(picture.size());
  EXPECT_TRUE(page.Begin(shape).Ok());
  for (size_t y = 0; y < picture.size() && y < rows_given; ++y) {
    std::vector<uint8_t> grey;
    for (char c : picture[y]) grey.push_back(c == '#' ? 0 : 255);
    EXPECT_TRUE(page.AddRow(static_cast<uint32_t>(y), 0, 1, shape.width, grey.data()).Ok());
  }
  EXPECT_TRUE(page.Finish().Ok());
  return out;
}

std::vector<std::string> Text(const Rows& rows) {
  std::vector<std::string> text;
  for (const auto& row : rows.rows) {
    std::string line;
    for (uint8_t dot : row) line += dot ? '#' : '.';
    text.push_back(line);
  }
  return text;
}

TEST(PageFitTest, EnlargedPixelsRepeatAndShrunkOnesAverage) {
  // Square dots: a 2 x 2 picture on a 4 x 4 frame doubles every pixel each way.
  EXPECT_EQ(Text(Fitted({"#.", ".#"}, {4, 4, 1.0}, Fit::kFit)),
            (std::vector<std::string>{"##..", "##..", "..##", "..##"}));
  // A 4 x 4 picture on 2 x 2: each dot the average of four pixels; three black of four prints.
  EXPECT_EQ(Text(Fitted({"###.", "##..", "....", "...#"}, {2, 2, 1.0}, Fit::kFit)),
            (std::vector<std::string>{"#.", ".."}));
  // Dots twice as tall as wide (the LA50's): a square picture is twice as many dots across.
  const Rows square = Fitted({"##", "##"}, {8, 8, 2.0}, Fit::kFit);
  EXPECT_EQ(square.placed.width, 8);
  EXPECT_EQ(square.placed.height, 4);
  EXPECT_EQ(square.placed.top, 2);
  EXPECT_EQ(square.rows.size(), 4u);
}

TEST(PageFitTest, ShortPictureEndsInPaperAndShrinkHint) {
  const Rows rows = Fitted({"##", "##", "##", "##"}, {2, 4, 1.0}, Fit::kStretch, 2);
  EXPECT_EQ(Text(rows), (std::vector<std::string>{"##", "##", "..", ".."}));
  Rows out;
  PageFit page({1152, 756, 2.0}, Fit::kFit, Halftone::kOrdered, false, out);
  EXPECT_NEAR(page.Shrink(4000, 3000), 4000.0 / 1152, 0.01) << "a photo shrinks about 3.5 times";
  EXPECT_LE(page.Shrink(100, 100), 1.0);
}

}  // namespace
}  // namespace pixspool::picture
