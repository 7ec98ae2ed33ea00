#include "capture/epson_encoder.h"

#include "capture/buffers.h"
#include "run/output_file.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {

uint8_t EpsonCodeTable[127];

namespace {

// The line as printed, after the aspect correction.
uint8_t printed_line[kLineCapacity];

void WriteOrFail(const void* bytes, size_t count) {
  if (WriteOutputFile(bytes, count) != 0) FatalWriteError();
}

}  // namespace

void ReverseBits(uint8_t value, uint8_t& result) {
  result = 0;
  for (int i = 0; i < 8; ++i)
    if (value & (1u << i)) result = static_cast<uint8_t>(result | (0x80u >> i));
}

uint8_t EpsonPinByte(uint8_t code) {
  uint8_t pins;
  ReverseBits(static_cast<uint8_t>((code - 63) & 0x3F), pins);
  return pins;
}

void FillEpsonCodeTable() {
  for (int code = 63; code <= 126; ++code)
    EpsonCodeTable[code] = EpsonPinByte(static_cast<uint8_t>(code));
}

void EncodeEpsonLine() {
  uint16_t count = 0;
  if (DumpSettings.EpsonCorrected) {
    // The printer's dots are wider apart across than down: every sixth column is merged, dot by
    // dot, into the fifth.
    for (int j = 1; j <= LineLength; ++j) {
      if (j % 6 != 0) {
        printed_line[count++] = LineBuffer[j];
      } else {
        printed_line[count - 1] =
            static_cast<uint8_t>(((LineBuffer[j] - 63) | (LineBuffer[j - 1] - 63)) + 63);
      }
    }
  } else {
    for (int j = 1; j <= LineLength; ++j) printed_line[count++] = LineBuffer[j];
  }

  // ESC L nL nH: double-density bit image of nL + 256 nH columns.
  static constexpr uint8_t kBitImage[] = {0x1B, 'L'};
  WriteOrFail(kBitImage, sizeof kBitImage);
  const uint8_t count_bytes[] = {static_cast<uint8_t>(count % 256), static_cast<uint8_t>(count / 256)};
  WriteOrFail(count_bytes, sizeof count_bytes);
  for (uint16_t i = 0; i < count; ++i) WriteOrFail(&EpsonCodeTable[printed_line[i]], 1);
  // ESC J 18: advance the paper 18/216 inch, one row of six dots; then CR.
  static constexpr uint8_t kAdvance[] = {0x1B, 'J', 0x12, 0x0D};
  WriteOrFail(kAdvance, sizeof kAdvance);
}

}  // namespace pixspool
