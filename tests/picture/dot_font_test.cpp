// The dot font: a glyph for every printable ASCII character and for nothing else, each within
// five columns and no two alike, in the order of their codes.
#include "picture/dot_font.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixspool::picture {
namespace {

TEST(DotFontTest, EveryPrintableCharacterHasItsOwnGlyph) {
  for (char32_t ch = U'!'; ch <= U'~'; ++ch) {
    const uint8_t* glyph = DotFontGlyph(ch);
    ASSERT_NE(glyph, nullptr) << char(ch);
    bool inked = false;
    for (int row = 0; row < kDotFontHeight; ++row) {
      EXPECT_EQ(glyph[row] & ~0x1F, 0) << char(ch) << " wider than five dots";
      inked |= glyph[row] != 0;
    }
    EXPECT_TRUE(inked) << char(ch);
    for (char32_t other = U'!'; other < ch; ++other)
      EXPECT_NE(std::memcmp(glyph, DotFontGlyph(other), kDotFontHeight), 0) << char(ch) << " looks like " << char(other);
  }
  for (char32_t ch : {U' ', U'\n', U'\x7F', U'\xE9', U'\u2010'}) EXPECT_EQ(DotFontGlyph(ch), nullptr) << int(ch);
}

TEST(DotFontTest, GlyphsInTheOrderOfTheirCodes) {
  // Marks that place a glyph: '_' the bottom row only, '-' the middle row only, '|' the middle
  // column all the way down, '.' the bottom two rows.
  const uint8_t underscore[kDotFontHeight] = {0, 0, 0, 0, 0, 0, 0x1F};
  const uint8_t minus[kDotFontHeight] = {0, 0, 0, 0x1F, 0, 0, 0};
  const uint8_t bar[kDotFontHeight] = {4, 4, 4, 4, 4, 4, 4};
  EXPECT_EQ(std::memcmp(DotFontGlyph(U'_'), underscore, kDotFontHeight), 0);
  EXPECT_EQ(std::memcmp(DotFontGlyph(U'-'), minus, kDotFontHeight), 0);
  EXPECT_EQ(std::memcmp(DotFontGlyph(U'|'), bar, kDotFontHeight), 0);
  EXPECT_EQ(DotFontGlyph(U'.')[0] | DotFontGlyph(U'.')[4], 0);
  EXPECT_NE(DotFontGlyph(U'.')[6], 0);
}

}  // namespace
}  // namespace pixspool::picture
