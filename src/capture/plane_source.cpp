// The plane source over a picture held in memory.
#include "capture/plane_source.h"

#include <cstring>

namespace pixspool {

BitmapPlaneSource::BitmapPlaneSource(const platform::Picture& picture)
    : planes_(std::make_unique<Planes>()) {
  // Cleared first because the loop only sets bits, so whatever lies beyond the edges of a smaller
  // picture reads as colour 0.
  std::memset(planes_->bytes, 0, sizeof planes_->bytes);
  const int planes = picture.high_resolution ? 2 : 4;
  const int width = picture.width < 800 ? picture.width : 800;
  for (int y = 0; y < 240 && y < picture.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t colour = picture.colour[y][x];
      // Byte x / 8 of the line; its leftmost pixel in bit 7.
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      // A pixel of colour 5 at x = 10 sets bit 0x20 of byte 1 in planes 0 and 2.
      for (int p = 0; p < planes; ++p)
        if ((colour >> p) & 1) planes_->bytes[p][y][x >> 3] |= bit;
    }
  }
}

void BitmapPlaneSource::ReadScanLine(int plane, int y, std::span<uint8_t> bytes) {
  std::memcpy(bytes.data(), planes_->bytes[plane][y], bytes.size());
}

void BitmapPlaneSource::ReadByteColumn(int plane, int column, bool low_byte,
                                       std::span<uint8_t> bytes) {
  // Columns pair up, the low byte at the even position: columns 4 and 5 both give byte 4 for
  // `low_byte` and byte 5 otherwise.
  const int byte = (column & ~1) + (low_byte ? 0 : 1);
  for (size_t y = 0; y < bytes.size(); ++y) bytes[y] = planes_->bytes[plane][y][byte];
}

}  // namespace pixspool
