// Bands to printer lines of six-dot column codes, handed one by one to the encoder.
#include "dump/line_builders.h"

#include <array>
#include <bit>
#include <cstring>

namespace pixspool::dump {
namespace {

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
constexpr uint8_t kBlankCode = 63;

// Each pair of dots of a doubled row: dot b of the three gives dots 2b and 2b + 1.
constexpr std::array<uint8_t, 8> MakeDoubledDots() {
  std::array<uint8_t, 8> doubled{};
  for (int three = 0; three < 8; ++three)
    for (int b = 0; b < 3; ++b)
      if (three & (1 << b)) doubled[three] = static_cast<uint8_t>(doubled[three] | (3 << (2 * b)));
  return doubled;
}
constexpr std::array<uint8_t, 8> kDoubledDots = MakeDoubledDots();

}  // namespace

LineBuilder::LineBuilder(bool high_resolution, printer_language::LineEncoder& encoder)
    : high_resolution_(high_resolution), encoder_(encoder) {}

void LineBuilder::ClearLine() {
  line_.LineLength = 0;
  std::memset(line_.LineBuffer, 0, sizeof line_.LineBuffer);
}

platform::Status LineBuilder::BuildSmallLine(const BandRows& BandBuffer, int read_count) {
  ClearLine();
  uint8_t* codes = line_.LineBuffer;
  uint16_t length = 0;
  for (int c = 0; c < 2 * read_count; ++c) {
    // The byte column's eight codes side by side, one per lane: row r gives bit r of each.
    uint64_t lanes = 0;
    for (int r = 0; r < 6; ++r) lanes |= kPixelLanes[BandBuffer[r][c]] << r;
    lanes += kCodeBase;
    if (high_resolution_ && std::endian::native == std::endian::little) {
      std::memcpy(&codes[length + 1], &lanes, sizeof lanes);  // lane 0 is the lowest byte
      length = static_cast<uint16_t>(length + 8);
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      const uint8_t code = static_cast<uint8_t>(lanes >> (8 * k));
      codes[++length] = code;
      if (!high_resolution_) codes[++length] = code;
    }
  }
  line_.LineLength = length;
  return encoder_.EncodeLine(line_);
}

platform::Status LineBuilder::BuildLargeLines(const BandRows& BandBuffer) {
  // The band's three byte columns as one 24-pixel column per scan line, cut into four groups of
  // six pixels, lowest bits first.
  for (int i = 0; i < 240; ++i) {
    const uint8_t r0 = BandBuffer[0][i];
    const uint8_t r1 = BandBuffer[1][i];
    const uint8_t r2 = BandBuffer[2][i];
    GroupRows[0][i] = r0 & 0x3F;
    GroupRows[1][i] = static_cast<uint8_t>(((r0 & 0xC0) >> 6) + ((r1 & 0x0F) << 2));
    GroupRows[2][i] = static_cast<uint8_t>(((r1 & 0xF0) >> 4) + ((r2 & 0x03) << 4));
    GroupRows[3][i] = static_cast<uint8_t>((r2 & 0xFC) >> 2);
  }
  for (int k = 0; k < 4; ++k) {
    if (high_resolution_) {
      if (platform::Status result = EmitLargeLine(GroupRows[k]); !result.Ok()) return result;
      continue;
    }
    DoubleVertically(GroupRows[k]);
    if (platform::Status result = EmitLargeLine(DoubledUpper); !result.Ok()) return result;
    if (platform::Status result = EmitLargeLine(DoubledLower); !result.Ok()) return result;
  }
  return {};
}

platform::Status LineBuilder::EmitLargeLine(const uint8_t (&values)[240]) {
  ClearLine();
  uint8_t* codes = line_.LineBuffer;
  uint16_t length = 0;
  // Each scan line of the band becomes four equal columns.
  for (int i = 0; i < 240; ++i) {
    const uint8_t code = static_cast<uint8_t>(kBlankCode + values[i]);
    for (int n = 0; n < 4; ++n) codes[++length] = code;
  }
  line_.LineLength = length;
  return encoder_.EncodeLine(line_);
}

void LineBuilder::DoubleVertically(const uint8_t (&values)[240]) {
  for (int i = 0; i < 240; ++i) {
    DoubledUpper[i] = kDoubledDots[values[i] & 7];
    DoubledLower[i] = kDoubledDots[(values[i] >> 3) & 7];
  }
}

}  // namespace pixspool::dump
