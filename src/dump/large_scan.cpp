// The large turned scan in bands of three byte columns, right to left.
#include "dump/large_scan.h"

#include <utility>

#include "dump/small_scan.h"

namespace pixspool::dump {

DumpOutcome ScanLarge(const DumpPlan& plan, PlaneSource& planes, LineBuilder& lines,
                      DumpObserver& observer) {
  uint8_t PlaneBuffer[4][240] = {};
  uint8_t BandBuffer[6][240] = {};
  const int PlaneCount = plan.high_resolution ? 2 : 4;
  // At high resolution the rightmost byte column (pixels 792 to 799) is left out: 100 is no
  // multiple of three.
  const int byte_columns = plan.high_resolution ? 100 : 48;
  const int BandTotal = byte_columns / 3;
  // Byte columns alternate between the low and the high bytes of their words; the first one
  // read (98 at high resolution, 47 at medium) decides where the alternation starts.
  bool ReadLowByte = !plan.high_resolution;
  for (int BandIndex = BandTotal; BandIndex >= 1; --BandIndex) {
    // Row `column` of BandBuffer: 0 is the band's rightmost byte column.
    for (int column = 0; column < 3; ++column) {
      ReadLowByte = !ReadLowByte;
      if (observer.StopRequested()) return {DumpEnd::kAborted, {}};
      observer.ShowPercent(static_cast<double>(BandTotal - BandIndex) / BandTotal * 100);
      const int c = 3 * BandIndex - 1 - column;
      for (int plane = 0; plane < PlaneCount; ++plane)
        planes.ReadByteColumn(plane, c, ReadLowByte, std::span<uint8_t>(PlaneBuffer[plane], 240));
      ComposePixelRow(PlaneBuffer, 240, PlaneCount - 1, plan, BandBuffer[column]);
    }
    if (platform::Status result = lines.BuildLargeLines(BandBuffer); !result.Ok())
      return {DumpEnd::kWriteFailed, std::move(result)};
  }
  return {};
}

}  // namespace pixspool::dump
