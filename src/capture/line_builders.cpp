#include "capture/line_builders.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "capture/buffers.h"
#include "capture/epson_encoder.h"
#include "capture/sixel_encoder.h"
#include "rgo/graphics_option.h"
#include "run/output_file.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {
namespace {

// Sixel lines open with the left margin, a repeat of blank columns.
void WritePrefix() {
  if (!DumpSettings.SixelProtocol) return;
  if (WriteOutputFile(MarginPrefix, std::strlen(MarginPrefix)) != 0) FatalWriteError();
}

// The eight pixels of a band byte, one per byte lane: bit 7 (the leftmost pixel, the first
// column of the byte) in lane 0, bit 0 in lane 7. Each lane holds 0 or 1.
constexpr std::array<uint64_t, 256> MakePixelLanes() {
  std::array<uint64_t, 256> lanes{};
  for (int byte = 0; byte < 256; ++byte)
    for (int p = 7; p >= 0; --p)
      if (byte & (1 << p)) lanes[byte] |= uint64_t{1} << (8 * (7 - p));
  return lanes;
}
constexpr std::array<uint64_t, 256> kPixelLanes = MakePixelLanes();
// 63 in every lane: a six-bit value plus 63 never carries into the next lane.
constexpr uint64_t kCodeBase = 0x3F3F3F3F3F3F3F3Full;

void HandOffLine() {
  if (DumpSettings.SixelProtocol) {
    if (DumpSettings.La100Aspect) La100Stretch();
    EncodeSixelLine();
  } else {
    EncodeEpsonLine();
  }
}

}  // namespace

void ClearLine() {
  LineLength = 0;
  std::memset(LineBuffer, 0, sizeof LineBuffer);
}

void BuildSmallLine() {
  ClearLine();
  WritePrefix();
  const bool medium = ResolutionShift == 1;
  uint16_t length = 0;
  for (int c = 0; c < 2 * ReadCount; ++c) {
    // The byte column's eight codes side by side, one per lane: row r gives bit r of each.
    uint64_t lanes = 0;
    for (int r = 0; r < 6; ++r) lanes |= kPixelLanes[BandBuffer[r][c]] << r;
    lanes += kCodeBase;
    for (int k = 0; k < 8; ++k) {
      const uint8_t code = static_cast<uint8_t>(lanes >> (8 * k));
      LineBuffer[++length] = code;
      if (medium) LineBuffer[++length] = code;
    }
  }
  LineLength = length;
  HandOffLine();
}

void BuildLargeLines() {
  // The band's three byte columns as one 24-pixel column per scan line, cut into four groups of
  // six pixels, lowest bits first.
  for (int i = 0; i < ReadCount; ++i) {
    const uint8_t r0 = BandBuffer[0][i];
    const uint8_t r1 = BandBuffer[1][i];
    const uint8_t r2 = BandBuffer[2][i];
    GroupRows[0][i] = r0 & 0x3F;
    GroupRows[1][i] = static_cast<uint8_t>(((r0 & 0xC0) >> 6) + ((r1 & 0x0F) << 2));
    GroupRows[2][i] = static_cast<uint8_t>(((r1 & 0xF0) >> 4) + ((r2 & 0x03) << 4));
    GroupRows[3][i] = static_cast<uint8_t>((r2 & 0xFC) >> 2);
  }
  SixBitValues values;
  if (ResolutionShift == 2) {
    for (int k = 0; k < 4; ++k) {
      std::memcpy(values.values, GroupRows[k], sizeof values.values);
      EmitLargeLine(values);
    }
    return;
  }
  for (int k = 0; k < 4; ++k) {
    std::memcpy(values.values, GroupRows[k], sizeof values.values);
    DoubleVertically(values);
    std::memcpy(values.values, DoubledUpper, sizeof values.values);
    EmitLargeLine(values);
    std::memcpy(values.values, DoubledLower, sizeof values.values);
    EmitLargeLine(values);
  }
}

void EmitLargeLine(SixBitValues values) {
  ClearLine();
  WritePrefix();
  uint16_t length = 0;
  // Each scan line of the band becomes four equal columns.
  for (int i = 0; i < ReadCount; ++i) {
    const uint8_t code = static_cast<uint8_t>(63 + values.values[i]);
    for (int n = 0; n < 4; ++n) LineBuffer[++length] = code;
  }
  LineLength = length;
  HandOffLine();
}

void DoubleVertically(SixBitValues values) {
  for (int i = 0; i < ReadCount; ++i) {
    DoubledUpper[i] = 0;
    DoubledLower[i] = 0;
    for (int b = 0; b < 3; ++b)
      if (values.values[i] & BitMask[b])
        DoubledUpper[i] = static_cast<uint8_t>(DoubledUpper[i] | BitMask[2 * b] | BitMask[2 * b + 1]);
    for (int b = 3; b < 6; ++b)
      if (values.values[i] & BitMask[b])
        DoubledLower[i] =
            static_cast<uint8_t>(DoubledLower[i] | BitMask[2 * (b - 3)] | BitMask[2 * (b - 3) + 1]);
  }
}

}  // namespace pixspool
