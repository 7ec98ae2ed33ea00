#pragma once
// The 5 x 7 dot font of the built-in test pictures and of pixprint's text render: printable ASCII.
#include <cstdint>

namespace pixspool::picture {

/// Dots across and rows down of every glyph.
inline constexpr int kDotFontWidth = 5;
inline constexpr int kDotFontHeight = 7;

/// The seven rows of the glyph of `ch` (bit 4 the leftmost dot), or nullptr for a character the
/// font has no glyph for (a blank, a control character, anything past ASCII).
const uint8_t* DotFontGlyph(char32_t ch);

}  // namespace pixspool::picture
