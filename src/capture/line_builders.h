#pragma once
// Bands of one-bit pixels become printer lines of six-pixel column codes, each handed at once to
// the encoder of the chosen protocol.
#include <cstdint>

namespace pixspool {

struct SixBitValues {
  uint8_t values[240];
};

void ClearLine();
void BuildSmallLine();
void BuildLargeLines();
/// Takes its values by value, as the builders hand over GroupRows and the doubled rows.
void EmitLargeLine(SixBitValues values);
void DoubleVertically(SixBitValues values);

}  // namespace pixspool
