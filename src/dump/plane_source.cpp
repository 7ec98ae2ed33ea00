// The plane source over a picture held in memory.
#include "dump/plane_source.h"

#include <cstring>

namespace pixspool::dump {

BitmapPlaneSource::BitmapPlaneSource(const picture::Picture& picture)
    : planes_(std::make_unique<Planes>()) {
  std::memset(planes_->bytes, 0, sizeof planes_->bytes);
  const int planes = picture.high_resolution ? 2 : 4;
  const int width = picture.width < 800 ? picture.width : 800;
  for (int y = 0; y < 240 && y < picture.height; ++y) {
    // Eight pixels to one byte of each plane at a time, the leftmost pixel in bit 7.
    for (int x0 = 0; x0 < width; x0 += 8) {
      uint8_t tail[8] = {};
      const uint8_t* eight = &picture.colour[y][x0];
      if (x0 + 8 > width) {
        std::memcpy(tail, eight, static_cast<size_t>(width - x0));
        eight = tail;
      }
      for (int p = 0; p < planes; ++p)
        planes_->bytes[p][y][x0 >> 3] = picture::PlaneByte(eight, p);
    }
  }
}

void BitmapPlaneSource::ReadScanLine(int plane, int y, std::span<uint8_t> bytes) {
  std::memcpy(bytes.data(), planes_->bytes[plane][y], bytes.size());
}

void BitmapPlaneSource::ReadByteColumn(int plane, int column, bool low_byte,
                                       std::span<uint8_t> bytes) {
  const int byte = (column & ~1) + (low_byte ? 0 : 1);
  for (size_t y = 0; y < bytes.size(); ++y) bytes[y] = planes_->bytes[plane][y][byte];
}

}  // namespace pixspool::dump
