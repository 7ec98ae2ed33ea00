#pragma once
// Epson bit-image output.
#include <cstdint>

namespace pixspool {

/// The pin byte of each column code; only entries 63 to 126 are used.
extern uint8_t EpsonCodeTable[127];

void ReverseBits(uint8_t value, uint8_t& result);
uint8_t EpsonPinByte(uint8_t code);
void FillEpsonCodeTable();
void EncodeEpsonLine();

}  // namespace pixspool
