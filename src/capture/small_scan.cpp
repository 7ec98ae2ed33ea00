#include "capture/small_scan.h"

#include "capture/buffers.h"
#include "capture/line_builders.h"
#include "capture/sixel_encoder.h"
#include "console/firmware.h"
#include "console/progress_panel.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {
namespace {

constexpr int kBands = 40;
constexpr uint8_t kAlongScanLine = 0x02;
constexpr uint8_t kReadWords = 0xA0;  // RDAT: low byte, then high byte of each word

uint8_t BandIndex;
int current_row;
int current_plane;

// Keeps the byte; on the last plane the pixel byte of that position is composed at once.
void StoreScanLineByte(int k, uint8_t byte) {
  PlaneBuffer[current_plane][k] = byte;
  if (current_plane == PlaneCount - 1)
    BandBuffer[current_row][k] = ComposePixelByte(k, PlaneCount - 1);
}

}  // namespace

void ScanSmall() {
  ShowProgressPanel();
  Aborted = false;
  BeginGraphics();
  MarginPrefix = DumpSettings.La100Aspect ? "!227?" : "!182?";
  ReadCount = 50;
  PlaneCount = 2;
  if (ResolutionShift == 1) {
    ReadCount = 24;
    PlaneCount = 4;
  }
  for (BandIndex = 0; BandIndex < kBands; ++BandIndex) {
    if (AbortRequested()) {
      Aborted = true;
      break;
    }
    ShowProgress(static_cast<double>(BandIndex) / kBands * 100);
    for (current_row = 0; current_row < 6; ++current_row) {
      const uint16_t y = static_cast<uint16_t>(6 * BandIndex + current_row);
      for (current_plane = 0; current_plane < PlaneCount; ++current_plane)
        ReadPlaneBytes(static_cast<uint8_t>(current_plane), 0, y, kAlongScanLine, kReadWords,
                       2 * ReadCount, StoreScanLineByte);
    }
    BuildSmallLine();
  }
  EndGraphics();
}

uint8_t ComposePixelByte(int i, int last) {
  // All eight pixels at once. Plane q gives bit q of each pixel's colour index, so the pixels of
  // colour c are those whose plane bits spell c: by_low[c AND 3] from planes 0 and 1, by_high[c
  // shr 2] from planes 2 and 3 (a plane beyond `last` reads as 0).
  const uint8_t p0 = PlaneBuffer[0][i];
  const uint8_t p1 = last >= 1 ? PlaneBuffer[1][i] : 0;
  const uint8_t by_low[4] = {static_cast<uint8_t>(~(p0 | p1)), static_cast<uint8_t>(p0 & ~p1),
                             static_cast<uint8_t>(~p0 & p1), static_cast<uint8_t>(p0 & p1)};
  auto selected = [](int colour, uint8_t of_colour) {
    return ColourSelection[colour] ? of_colour : uint8_t{0};
  };
  uint8_t pixels = 0;
  if (last <= 1) {
    pixels = selected(0, by_low[0]) | selected(1, by_low[1]) | selected(2, by_low[2]) |
             selected(3, by_low[3]);
  } else {
    const uint8_t p2 = PlaneBuffer[2][i];
    const uint8_t p3 = last >= 3 ? PlaneBuffer[3][i] : 0;
    const uint8_t by_high[4] = {static_cast<uint8_t>(~(p2 | p3)), static_cast<uint8_t>(p2 & ~p3),
                                static_cast<uint8_t>(~p2 & p3), static_cast<uint8_t>(p2 & p3)};
    for (int colour = 0; colour < 16; ++colour)
      pixels |= selected(colour, by_low[colour & 3] & by_high[colour >> 2]);
  }
  if (DumpSettings.Negative) pixels = static_cast<uint8_t>(~pixels);
  return pixels;
}

}  // namespace pixspool
