// The small scan: the pixel row it composes, case by case and against the definition; the scan
// lines it reads, top to bottom, and the percentage each band shows.
#include "dump/small_scan.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/dump_fixture.h"

namespace pixspool::dump {
namespace {

uint8_t PlaneBuffer[4][240];
DumpPlan plan;

void SetPlanes(int i, uint8_t p0, uint8_t p1, uint8_t p2 = 0, uint8_t p3 = 0) {
  PlaneBuffer[0][i] = p0;
  PlaneBuffer[1][i] = p1;
  PlaneBuffer[2][i] = p2;
  PlaneBuffer[3][i] = p3;
}

void Select(uint16_t colours) {
  for (int c = 0; c < 16; ++c) plan.colour_selection[c] = (colours >> c) & 1;
}

// Position `i` of the row ComposePixelRow makes of the first `count` positions.
uint8_t ComposedAt(int i, int last, int count = 240) {
  uint8_t row[240];
  ComposePixelRow(PlaneBuffer, count, last, plan, row);
  return row[i];
}

TEST(ComposePixelRowTest, ColourIndexFromThePlanes) {
  struct Case {
    const char* name;
    int last;
    uint8_t planes[4];
    uint16_t selection;
    bool negative;
    uint8_t pixels;
  } cases[] = {
      {"nothing selected", 3, {0x5A, 0xFF, 0x00, 0x81}, 0x0000, false, 0x00},
      {"nothing selected, negative", 3, {0x5A, 0xFF, 0x00, 0x81}, 0x0000, true, 0xFF},
      {"high: plane 0 set, plane 1 clear is colour 1", 1, {0x80, 0x00}, 0x0002, false, 0x80},
      {"high: colour 3 only", 1, {0xF0, 0x3C}, 0x0008, false, 0x30},
      {"high: planes 2 and 3 are not read", 1, {0x00, 0x00, 0xFF, 0xFF}, 0x0001, false, 0xFF},
      {"medium: plane bits 1 0 1 0 are colour 5", 3, {0x01, 0x00, 0x01, 0x00}, 0x0020, false, 0x01},
      {"medium: colour 15 in the top bit", 3, {0x80, 0x80, 0x80, 0x80}, 0x8000, false, 0x80},
      {"default selection, negative", 1, {0x0F, 0x00}, 0xFFFE, true, 0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlanes(7, c.planes[0], c.planes[1], c.planes[2], c.planes[3]);
    Select(c.selection);
    plan.negative = c.negative;
    EXPECT_EQ(ComposedAt(7, c.last), c.pixels);
  }
  plan.negative = false;
}

// Pixel by pixel, as the colour index is defined.
uint8_t OnePixelAtATime(int i, int last) {
  uint8_t pixels = 0;
  for (int b = 0; b < 8; ++b) {
    int colour = 0;
    for (int q = 0; q <= last; ++q) colour |= ((PlaneBuffer[q][i] >> b) & 1) << q;
    if (plan.colour_selection[colour & 0x0F]) pixels = static_cast<uint8_t>(pixels | (1 << b));
  }
  return plan.negative ? static_cast<uint8_t>(~pixels) : pixels;
}

// Every position of the rows the scans compose (a high or medium scan line, a byte column),
// eight at a time, against the pixel-by-pixel definition.
TEST(ComposePixelRowTest, AgreesWithThePixelByPixelDefinition) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 240; ++i) SetPlanes(i, next(), next(), next(), next());
    Select(static_cast<uint16_t>(next() | next() << 8));
    plan.negative = round % 3 == 0;
    for (int count : {100, 48, 240}) {
      for (int last = 0; last <= 3; ++last) {
        uint8_t row[240];
        ComposePixelRow(PlaneBuffer, count, last, plan, row);
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(row[i], OnePixelAtATime(i, last)) << "round " << round << ", position " << i;
      }
    }
  }
  plan.negative = false;
}

}  // namespace
}  // namespace pixspool::dump

namespace pixspool::testing {
namespace {

using SmallScanTest = DumpTest;

TEST_F(SmallScanTest, ReadsScanLinesTopToBottomAndShowsEachBandsPercentage) {
  for (bool high : {true, false}) {
    SCOPED_TRACE(high ? "high" : "medium");
    tap_.reads.clear();
    tap_.percentages.clear();
    Prepare(true, high, printer_language::Protocol::kSixelLa50);
    Dump();
    const int planes = high ? 2 : 4;
    ASSERT_EQ(tap_.reads.size(), 40u * 6 * planes);
    for (size_t n = 0; n < tap_.reads.size(); ++n) {
      const int y = static_cast<int>(n) / planes;
      EXPECT_EQ(tap_.reads[n].command, kReadWords);
      EXPECT_EQ(tap_.reads[n].word, y * (high ? 64 : 32)) << "read " << n;
      EXPECT_EQ(tap_.reads[n].dot, 0);
    }
    ASSERT_EQ(tap_.percentages.size(), 40u);
    EXPECT_EQ(tap_.percentages[0], "  0.0");
    EXPECT_EQ(tap_.percentages[1], "  2.5");
    EXPECT_EQ(tap_.percentages[39], " 97.5");
  }
}

}  // namespace
}  // namespace pixspool::testing
