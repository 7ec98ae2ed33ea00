// The small dot-for-dot scan in 40 bands; the pixel-byte composition.
#include "dump/small_scan.h"

#include <cstring>
#include <utility>

namespace pixspool::dump {
namespace {

constexpr int kBands = 40;

}  // namespace

void ComposePixelRow(const PlaneBytes& PlaneBuffer, int count, int last, const DumpPlan& plan,
                     uint8_t (&BandRow)[240]) {
  // Eight positions at once, eight pixels each. Plane q gives bit q of each pixel's colour index,
  // so the pixels of colour c are those whose plane bits spell c: by_low[c AND 3] from planes 0
  // and 1, by_high[c shr 2] from planes 2 and 3 (a plane beyond `last` reads as 0).
  uint64_t selected[16];
  for (int colour = 0; colour < 16; ++colour)
    selected[colour] = plan.colour_selection[colour] ? ~uint64_t{0} : 0;
  const uint64_t negative = plan.negative ? ~uint64_t{0} : 0;
  auto load = [&PlaneBuffer](int plane, int i) {
    uint64_t word;
    std::memcpy(&word, &PlaneBuffer[plane][i], sizeof word);
    return word;
  };
  for (int i = 0; i < count && i + 8 <= 240; i += 8) {
    const uint64_t p0 = load(0, i);
    const uint64_t p1 = last >= 1 ? load(1, i) : 0;
    const uint64_t by_low[4] = {~(p0 | p1), p0 & ~p1, ~p0 & p1, p0 & p1};
    uint64_t pixels = 0;
    if (last <= 1) {
      pixels = (selected[0] & by_low[0]) | (selected[1] & by_low[1]) |
               (selected[2] & by_low[2]) | (selected[3] & by_low[3]);
    } else {
      const uint64_t p2 = load(2, i);
      const uint64_t p3 = last >= 3 ? load(3, i) : 0;
      const uint64_t by_high[4] = {~(p2 | p3), p2 & ~p3, ~p2 & p3, p2 & p3};
      for (int colour = 0; colour < 16; ++colour)
        pixels |= selected[colour] & by_low[colour & 3] & by_high[colour >> 2];
    }
    pixels ^= negative;
    std::memcpy(&BandRow[i], &pixels, sizeof pixels);
  }
}

DumpOutcome ScanSmall(const DumpPlan& plan, PlaneSource& planes, LineBuilder& lines,
                      DumpObserver& observer) {
  uint8_t PlaneBuffer[4][240] = {};
  uint8_t BandBuffer[6][240] = {};
  const int ReadCount = plan.high_resolution ? 50 : 24;  // words per scan line
  const int PlaneCount = plan.high_resolution ? 2 : 4;
  const int line_bytes = 2 * ReadCount;
  for (int BandIndex = 0; BandIndex < kBands; ++BandIndex) {
    if (observer.StopRequested()) return {DumpEnd::kAborted, {}};
    observer.ShowPercent(static_cast<double>(BandIndex) / kBands * 100);
    for (int row = 0; row < 6; ++row) {
      const int y = 6 * BandIndex + row;
      for (int plane = 0; plane < PlaneCount; ++plane)
        planes.ReadScanLine(plane, y, std::span<uint8_t>(PlaneBuffer[plane], line_bytes));
      ComposePixelRow(PlaneBuffer, line_bytes, PlaneCount - 1, plan, BandBuffer[row]);
    }
    if (platform::Status result = lines.BuildSmallLine(BandBuffer, ReadCount); !result.Ok())
      return {DumpEnd::kWriteFailed, std::move(result)};
  }
  return {};
}

}  // namespace pixspool::dump
