#include "capture/large_scan.h"

#include <cstdint>

#include "capture/buffers.h"
#include "capture/line_builders.h"
#include "capture/sixel_encoder.h"
#include "capture/small_scan.h"
#include "console/firmware.h"
#include "console/progress_panel.h"
#include "rgo/graphics_option.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {
namespace {

constexpr uint8_t kDownWordColumn = 0x00;
constexpr uint8_t kReadLowBytes = 0xB0;   // RDAT: low byte of each word only
constexpr uint8_t kReadHighBytes = 0xB8;  // RDAT: high byte of each word only

uint8_t BandIndex;
int16_t BandTotal;
bool ReadLowByte;
int current_column;  // row of BandBuffer: 0 the band's rightmost byte column
int current_plane;

void StoreColumnByte(int k, uint8_t byte) {
  PlaneBuffer[current_plane][k] = byte;
  if (current_plane == PlaneCount - 1)
    BandBuffer[current_column][k] = ComposePixelByte(k, PlaneCount - 1);
}

}  // namespace

void ScanLarge() {
  ShowProgressPanel();
  Aborted = false;
  BeginGraphics();
  MarginPrefix = DumpSettings.La100Aspect ? "!113?" : "!96?";
  int byte_columns = 100;
  ReadCount = 240;
  PlaneCount = 2;
  ReadLowByte = false;
  if (ResolutionShift == 1) {
    ReadLowByte = true;
    byte_columns = 48;
    PlaneCount = 4;
  }
  // At high resolution the rightmost byte column (pixels 792 to 799) is left out: 100 is no
  // multiple of three.
  BandTotal = static_cast<int16_t>(byte_columns / 3);
  for (BandIndex = static_cast<uint8_t>(BandTotal); BandIndex >= 1; --BandIndex) {
    for (current_column = 0; current_column < 3; ++current_column) {
      ReadLowByte = !ReadLowByte;
      if (AbortRequested()) {
        Aborted = true;
        EndGraphics();
        return;
      }
      ShowProgress(static_cast<double>(BandTotal - BandIndex) / BandTotal * 100);
      const int c = 3 * BandIndex - 1 - current_column;
      const uint8_t command = ReadLowByte ? kReadLowBytes : kReadHighBytes;
      for (current_plane = 0; current_plane < PlaneCount; ++current_plane)
        ReadPlaneBytes(static_cast<uint8_t>(current_plane), static_cast<uint16_t>(8 * c), 0,
                       kDownWordColumn, command, 240, StoreColumnByte);
    }
    BuildLargeLines();
  }
  EndGraphics();
}

}  // namespace pixspool
