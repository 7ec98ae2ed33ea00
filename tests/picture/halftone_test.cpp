// The halftoner: each method's dots for known greys, the shares of dots, pages restarted, rows in
// place, black-and-white rows among grey ones diffused as plain error diffusion does.
#include "picture/halftone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pixspool::picture {
namespace {

// The share of dots printed for a page of `grey`, `width` x `height`.
double DotShare(Halftone halftone, uint8_t grey, int width = 200, int height = 64) {
  // One halftoner takes the whole page, since its state carries over from each row to the next.
  Halftoner halftoner(halftone, width);
  std::vector<uint8_t> row(width, grey), dots(width);
  long printed = 0;
  for (int y = 0; y < height; ++y) {
    halftoner.Row(row.data(), dots.data());
    for (uint8_t d : dots) printed += d;
  }
  return static_cast<double>(printed) / (width * height);
}

TEST(HalftoneTest, GreysPrintTheirShareOfDots) {
  for (Halftone halftone : {Halftone::kFloydSteinberg, Halftone::kOrdered}) {
    for (int grey : {0, 1, 32, 64, 127, 128, 192, 250, 255}) {
      const double expected = (255.0 - grey) / 255.0;
      EXPECT_NEAR(DotShare(halftone, static_cast<uint8_t>(grey)), expected, 1.0 / 64 + 0.005)
          << HalftoneName(halftone) << " grey " << grey;
    }
  }
  EXPECT_EQ(DotShare(Halftone::kNone, 127), 1.0);
  EXPECT_EQ(DotShare(Halftone::kNone, 128), 0.0);
  EXPECT_EQ(DotShare(Halftone::kFloydSteinberg, 255), 0.0) << "white prints nothing";
  EXPECT_EQ(DotShare(Halftone::kOrdered, 255), 0.0);
  EXPECT_EQ(DotShare(Halftone::kFloydSteinberg, 0), 1.0);
}

TEST(HalftoneTest, OrderedFollowsThePattern) {
  Halftoner halftoner(Halftone::kOrdered, 16);
  for (int y = 0; y < 16; ++y) {
    for (int grey : {0, 40, 100, 200}) {
      Halftoner fresh(Halftone::kOrdered, 16);
      std::vector<uint8_t> row(16, static_cast<uint8_t>(grey)), dots(16);
      // Row takes no row number, so a fresh halftoner is fed rows 0 to y; dots is overwritten each
      // time and ends up holding row y.
      for (int r = 0; r <= y; ++r) fresh.Row(row.data(), dots.data());
      // Grey 200 gives 55 * 128 = 7040, which exceeds 27 * 255 = 6885 but not 29 * 255 = 7395, so
      // pattern values up to 13 print.
      for (int x = 0; x < 16; ++x)
        EXPECT_EQ(dots[x], (255 - grey) * 128 > (2 * BayerValue(x, y) + 1) * 255)
            << x << "," << y << " grey " << grey;
    }
  }
}

TEST(HalftoneTest, BlackAndWhitePassUnchanged) {
  // Line art: every method keeps each pure black and white dot as it is.
  const int width = 37;
  std::vector<uint8_t> rows[5];
  for (int y = 0; y < 5; ++y) {
    rows[y].resize(width);
    for (int x = 0; x < width; ++x) rows[y][x] = (x * 7 + y * 3) % 5 < 2 ? 0 : 255;
  }
  for (Halftone halftone : {Halftone::kFloydSteinberg, Halftone::kOrdered, Halftone::kNone}) {
    Halftoner halftoner(halftone, width);
    for (int y = 0; y < 5; ++y) {
      std::vector<uint8_t> dots(width);
      halftoner.Row(rows[y].data(), dots.data());
      for (int x = 0; x < width; ++x) EXPECT_EQ(dots[x], rows[y][x] == 0) << HalftoneName(halftone);
    }
  }
}

TEST(HalftoneTest, RestartAndInPlaceGiveTheSameDots) {
  const int width = 101;
  auto page = [&](Halftoner& halftoner, bool in_place) {
    std::vector<uint8_t> all;
    for (int y = 0; y < 20; ++y) {
      std::vector<uint8_t> row(width), dots(width);
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x * 5 + y * 11) % 256);
      if (in_place) {
        // Input and output share one buffer, so Row must be done with a grey value before it
        // writes a dot over it.
        halftoner.Row(row.data(), row.data());
        dots = row;
      } else {
        halftoner.Row(row.data(), dots.data());
      }
      all.insert(all.end(), dots.begin(), dots.end());
    }
    return all;
  };
  for (Halftone halftone : {Halftone::kFloydSteinberg, Halftone::kOrdered}) {
    Halftoner halftoner(halftone, width);
    const auto first = page(halftoner, false);
    halftoner.Restart();
    EXPECT_EQ(page(halftoner, true), first) << HalftoneName(halftone);
    // This third page starts from the state the second one left. Its 20 rows must not be a
    // multiple of the ordered pattern's height, or the pattern would start at its top again and
    // the pages would match.
    EXPECT_NE(page(halftoner, false), first) << "without Restart the error carries on";
  }
}

// Plain serpentine Floyd-Steinberg over a whole page, error in 1/16ths rounded down, every pixel
// diffused: the dots the halftoner owes whatever rows it takes a shorter way.
std::vector<uint8_t> PlainDiffusion(const std::vector<std::vector<uint8_t>>& rows, int width) {
  std::vector<int> here(width + 2, 0), below(width + 2, 0);
  std::vector<uint8_t> dots;
  for (size_t y = 0; y < rows.size(); ++y) {
    std::fill(below.begin(), below.end(), 0);
    const bool forward = y % 2 == 0;
    int ahead = 0;
    for (int i = 0; i < width; ++i) {
      const int x = forward ? i : width - 1 - i;
      const int step = forward ? 1 : -1;
      const int value = rows[y][x] + ((here[x + 1] + ahead) >> 4);
      const bool dark = value < 128;
      dots.push_back(dark);
      const int error = dark ? value : value - 255;
      ahead = error * 7;
      below[x + 1 - step] += error * 3;
      below[x + 1] += error * 5;
      below[x + 1 + step] += error;
    }
    std::swap(here, below);
  }
  // In the order of the row's columns, as the halftoner gives them.
  for (size_t y = 1; y < rows.size(); y += 2)
    std::reverse(dots.begin() + static_cast<long>(y * width), dots.begin() + static_cast<long>((y + 1) * width));
  return dots;
}

TEST(HalftoneTest, BlackAndWhiteRowsAmongGreyOnesKeepTheirError) {
  // Black-and-white rows with no error reaching them make none; after a grey row they still
  // take the error it left, and print it.
  const int width = 53;
  std::mt19937 random(4);
  std::vector<std::vector<uint8_t>> rows;
  for (const char* kind : {"bw", "bw", "grey", "white", "bw", "white", "grey", "grey", "bw", "white", "white"}) {
    std::vector<uint8_t> row(width);
    for (auto& value : row) {
      const std::string k = kind;
      value = k == "white" ? 255 : k == "bw" ? (random() % 4 == 0 ? 0 : 255) : static_cast<uint8_t>(random() % 256);
    }
    rows.push_back(row);
  }
  Halftoner halftoner(Halftone::kFloydSteinberg, width);
  std::vector<uint8_t> dots;
  for (const auto& row : rows) {
    std::vector<uint8_t> out(width);
    halftoner.Row(row.data(), out.data());
    dots.insert(dots.end(), out.begin(), out.end());
  }
  EXPECT_EQ(dots, PlainDiffusion(rows, width));
}

TEST(HalftoneTest, Names) {
  const struct {
    Halftone halftone;
    const char* name;
  } cases[] = {{Halftone::kAuto, "auto"},
               {Halftone::kNone, "none"},
               {Halftone::kFloydSteinberg, "floyd-steinberg"},
               {Halftone::kOrdered, "ordered"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(HalftoneName(c.halftone), c.name);
    Halftone parsed = Halftone::kAuto;
    ASSERT_TRUE(ParseHalftone(c.name, parsed)) << c.name;
    EXPECT_EQ(parsed, c.halftone) << c.name;
  }
  for (const char* other : {"threshold", "floyd_steinberg", "Ordered", ""}) {
    Halftone parsed = Halftone::kOrdered;
    EXPECT_FALSE(ParseHalftone(other, parsed)) << other;
    EXPECT_EQ(parsed, Halftone::kOrdered) << "left as it was";
  }
}

// On a page, auto is Floyd-Steinberg and none the plain threshold, dot for dot.
TEST(HalftoneTest, APageTakesAutoAsFloydSteinbergAndNoneAsAThreshold) {
  const int width = 64;
  std::vector<uint8_t> grey(width);
  for (int x = 0; x < width; ++x) grey[x] = static_cast<uint8_t>(x * 4);
  Halftoner automatic(Halftone::kAuto, width), diffused(Halftone::kFloydSteinberg, width),
      none(Halftone::kNone, width);
  for (int row = 0; row < 8; ++row) {
    std::vector<uint8_t> a(width), d(width), n(width);
    automatic.Row(grey.data(), a.data());
    diffused.Row(grey.data(), d.data());
    none.Row(grey.data(), n.data());
    EXPECT_EQ(a, d) << "row " << row;
    for (int x = 0; x < width; ++x) EXPECT_EQ(n[x], grey[x] < 128) << "row " << row << ", x " << x;
  }
}

}  // namespace
}  // namespace pixspool::picture
