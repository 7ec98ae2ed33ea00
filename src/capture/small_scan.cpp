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
  uint8_t pixels = 0;
  for (int b = 0; b < 8; ++b) {
    int colour = 0;
    for (int q = 0; q <= last; ++q) colour |= ((PlaneBuffer[q][i] >> b) & 1) << q;
    colour &= 0x0F;
    if (ColourSelection[colour]) pixels = static_cast<uint8_t>(pixels | BitMask[b]);
  }
  if (DumpSettings.Negative) pixels = static_cast<uint8_t>(~pixels);
  return pixels;
}

}  // namespace pixspool
