#include "capture/epson_encoder.h"

namespace pixspool {

uint8_t EpsonCodeTable[127];

void ReverseBits(uint8_t, uint8_t& result) { result = 0; }
uint8_t EpsonPinByte(uint8_t) { return 0; }
void FillEpsonCodeTable() {}
void EncodeEpsonLine() {}

}  // namespace pixspool
