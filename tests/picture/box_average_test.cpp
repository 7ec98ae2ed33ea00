// The one resampler: spans along an axis (spread over a length, or scaled between two grids), the
// rounded average with its 32-bit and 64-bit divisions, and rows streamed into box averages.
#include "picture/box_average.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixspool::picture {
namespace {

std::string Spans(const BoxAxis& axis, int count) {
  std::string spans;
  for (int i = 0; i < count; ++i)
    spans += std::to_string(axis.From(i)) + "-" + std::to_string(axis.To(i)) + " ";
  return spans;
}

TEST(BoxAverageTest, SpansCoverTheSourceOnceEachOrRepeatOnePixel) {
  struct Case {
    BoxAxis axis;
    int count;
    const char* spans;
  } cases[] = {
      {BoxAxis::Spread(0, 4, 2), 2, "0-2 2-4 "},
      {BoxAxis::Spread(10, 5, 2), 2, "10-12 12-15 "},
      {BoxAxis::Spread(0, 2, 3), 3, "0-1 0-1 1-2 "},         // enlarged: a pixel repeated
      {BoxAxis::Spread(3, 1, 2), 2, "3-4 3-4 "},
      {BoxAxis::Scaled(0, 300, 144, 100), 3, "0-2 2-4 4-6 "},  // 300 dpi under 144 dpi dots
      {BoxAxis::Scaled(18, 300, 72, 1000), 2, "75-79 79-83 "}, // from the margin's dot on
      {BoxAxis::Scaled(0, 72, 144, 10), 3, "0-1 0-1 1-2 "},    // coarser: each pixel twice
      {BoxAxis::Scaled(4, 300, 144, 11), 2, "8-10 10-11 "},    // cut at the limit
  };
  for (const Case& c : cases) EXPECT_EQ(Spans(c.axis, c.count), c.spans);
  // Whatever the sizes: at least one pixel each, neighbours the same one pixel or meeting, the
  // whole length covered.
  for (uint32_t length : {1u, 2u, 7u, 640u, 4000u})
    for (int count : {1, 3, 640, 1152}) {
      const BoxAxis axis = BoxAxis::Spread(5, length, count);
      ASSERT_EQ(axis.From(0), 5u);
      ASSERT_EQ(axis.To(count - 1), 5 + length);
      for (int i = 0; i < count; ++i) {
        ASSERT_LT(axis.From(i), axis.To(i));
        if (i > 0) {
          ASSERT_TRUE(axis.From(i) == axis.To(i - 1) ||
                      (axis.From(i) == axis.From(i - 1) && axis.To(i) == axis.From(i) + 1))
              << length << " over " << count << " at " << i;
        }
      }
    }
}

TEST(BoxAverageTest, TheAverageIsRoundedInEitherDivision) {
  EXPECT_EQ(BoxAverage(0, 0), 255) << "nothing under it: paper";
  EXPECT_EQ(BoxAverage(200, 1), 200);
  EXPECT_EQ(BoxAverage(3, 2), 2);    // 1.5 up
  EXPECT_EQ(BoxAverage(5, 4), 1);    // 1.25 down
  // Either side of the 32-bit division's end, the same rounding as 64 bits.
  for (uint64_t area : {(uint64_t{1} << 23) - 1, uint64_t{1} << 23, uint64_t{1} << 30})
    for (uint64_t mean_times_two : {1u, 255u, 509u}) {
      const uint64_t sum = area * mean_times_two / 2;
      EXPECT_EQ(BoxAverage(sum, area), (sum + area / 2) / area) << area << " " << sum;
    }
}

// Keeps every row handed on; fails from row `fail_at` on.
class Kept final : public GreyRows {
 public:
  explicit Kept(int width, size_t fail_at = 99) : width_(width), fail_at_(fail_at) {}
  platform::Status GreyRow(const uint8_t* grey) override {
    if (rows.size() >= fail_at_) return platform::Status::Failure("the printer went away");
    rows.emplace_back(grey, grey + width_);
    return {};
  }
  std::vector<std::vector<uint8_t>> rows;

 private:
  int width_;
  size_t fail_at_;
};

using Rows = std::vector<std::vector<uint8_t>>;

TEST(BoxAverageTest, RowsAveragedRepeatedAndCompletedWithPaper) {
  // 4 x 4 to 2 x 2: each dot the rounded mean of its four.
  BoxRows box;
  box.Begin(BoxAxis::Spread(0, 4, 2), 2, BoxAxis::Spread(0, 4, 2), 2);
  Kept shrunk(2);
  const uint8_t source[4][4] = {{0, 0, 255, 255}, {0, 1, 255, 252}, {10, 20, 100, 100}, {30, 41, 100, 100}};
  for (uint32_t y = 0; y < 4; ++y) ASSERT_TRUE(box.AddRow(y, source[y], 4, nullptr, shrunk).Ok());
  ASSERT_TRUE(box.Finish(shrunk).Ok());
  EXPECT_EQ(shrunk.rows, (Rows{{0, 254}, {25, 100}}));

  // 2 x 2 to 3 x 3 through a palette's luminances: a pixel repeated across and down.
  box.Begin(BoxAxis::Spread(0, 2, 3), 3, BoxAxis::Spread(0, 2, 3), 3);
  uint8_t lookup[256] = {};
  lookup[1] = 200;
  Kept enlarged(3);
  const uint8_t indexes[2][2] = {{0, 1}, {1, 0}};
  for (uint32_t y = 0; y < 2; ++y) ASSERT_TRUE(box.AddRow(y, indexes[y], 2, lookup, enlarged).Ok());
  EXPECT_EQ(enlarged.rows, (Rows{{0, 0, 200}, {0, 0, 200}, {200, 200, 0}}));

  EXPECT_FALSE(box.Wants(2)) << "every target row made";

  // Rows before the first target row's are not wanted.
  box.Begin(BoxAxis::Spread(0, 1, 1), 1, BoxAxis::Scaled(2, 2, 1, 10), 1);
  EXPECT_FALSE(box.Wants(3));
  EXPECT_TRUE(box.Wants(4));

  // Columns from the first under dot 0, those past a short row paper; rows that never came paper.
  box.Begin(BoxAxis::Spread(2, 2, 1), 1, BoxAxis::Spread(0, 4, 2), 2);
  EXPECT_EQ(box.FirstColumn(), 2u);
  Kept cut(1);
  const uint8_t part[1] = {55};
  ASSERT_TRUE(box.AddRow(0, part, 1, nullptr, cut).Ok());
  ASSERT_TRUE(box.Finish(cut).Ok());
  EXPECT_EQ(cut.rows, (Rows{{155}, {255}}));

  // Dots past the source's last column (a scaled axis's limit) are paper, not black.
  box.Begin(BoxAxis::Scaled(0, 1, 1, 2), 4, BoxAxis::Spread(0, 1, 1), 1);
  Kept narrow(4);
  const uint8_t black[2] = {0, 0};
  ASSERT_TRUE(box.AddRow(0, black, 2, nullptr, narrow).Ok());
  EXPECT_EQ(narrow.rows, (Rows{{0, 0, 255, 255}}));
}

TEST(BoxAverageTest, AFailedRowStopsTheRest) {
  BoxRows box;
  box.Begin(BoxAxis::Spread(0, 1, 1), 1, BoxAxis::Spread(0, 1, 3), 3);
  Kept failing(1, 1);
  const uint8_t white[1] = {255};
  const platform::Status status = box.AddRow(0, white, 1, nullptr, failing);
  EXPECT_FALSE(status.Ok());
  EXPECT_EQ(status.cause, "the printer went away");
  EXPECT_EQ(failing.rows.size(), 1u);
}

}  // namespace
}  // namespace pixspool::picture
