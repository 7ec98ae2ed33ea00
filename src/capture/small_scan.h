#pragma once
// The small, dot-for-dot dump: 40 bands of six scan lines, top to bottom.
#include <cstdint>

namespace pixspool {

void ScanSmall();
/// The printed-pixel byte for position i of PlaneBuffer, from planes 0 to `last`.
uint8_t ComposePixelByte(int i, int last);

}  // namespace pixspool
