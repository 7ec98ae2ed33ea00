// The luminances readers and sinks share: a pixel and a palette colour laid over white paper.
#include "picture/row_sink.h"

#include <gtest/gtest.h>

namespace pixspool::picture {
namespace {

TEST(RowSinkTest, LuminanceOverWhitePaper) {
  struct Case {
    PaletteColour colour;
    int luminance;
  } cases[] = {{{255, 255, 255, 255}, 255}, {{0, 0, 0, 255}, 0},    {{0, 255, 0, 255}, 150},
               {{0, 0, 255, 255}, 29},      {{255, 0, 0, 255}, 76}, {{0, 0, 0, 0}, 255},
               {{0, 0, 0, 128}, 127},       {{200, 100, 50, 255}, 124}};
  for (const Case& c : cases) {
    const uint8_t rgba[4] = {c.colour.red, c.colour.green, c.colour.blue, c.colour.alpha};
    EXPECT_EQ(LuminanceOverWhite(rgba), c.luminance) << int(c.colour.red) << " " << int(c.colour.alpha);
    EXPECT_EQ(PaletteLuminance(c.colour), c.luminance);
  }
}

}  // namespace
}  // namespace pixspool::picture
