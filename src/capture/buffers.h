#pragma once
// The capture's fixed buffers and counts, shared by the scans, the line builders and the
// encoders. Overwritten band by band and line by line; nothing is allocated during a dump.
#include <cstdint>

namespace pixspool {

/// Raw plane bytes of one scan line or one byte column: plane p, position k.
extern uint8_t PlaneBuffer[4][240];
/// One band of one-bit pixels, eight per byte, 1 printing black: row r, position i.
extern uint8_t BandBuffer[6][240];
extern uint8_t PlaneCount;   // 2 at high resolution, 4 at medium
extern uint8_t ReadCount;    // 50 or 24 words per scan line (small), 240 (large)
extern const char* MarginPrefix;  // the Sixel left margin written before every line

constexpr int kLineCapacity = 1250;
/// One printer line of six-pixel column codes, positions 1 to LineLength (index 0 unused).
extern uint8_t LineBuffer[kLineCapacity + 1];
extern uint16_t LineLength;

extern uint8_t GroupRows[4][240];
extern uint8_t DoubledUpper[240];
extern uint8_t DoubledLower[240];

}  // namespace pixspool
