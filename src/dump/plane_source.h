#pragma once
// Where the scans take the bit-plane bytes of the picture from: the Graphics Option read through
// its ports, or a picture's planes held in memory.
#include <cstdint>
#include <memory>
#include <span>

#include "picture/picture.h"

namespace pixspool::dump {

class PlaneSource {
 public:
  virtual ~PlaneSource() = default;
  /// Fills `bytes` with plane `plane` of scan line `y` from its first pixel: byte 2w is the low
  /// byte of bitmap word w (its first eight pixels, the leftmost in bit 7), 2w + 1 its high byte.
  virtual void ReadScanLine(int plane, int y, std::span<uint8_t> bytes) = 0;
  /// Fills `bytes` with byte column `column` of plane `plane`, one byte per scan line from the top:
  /// the low bytes of word column / 2 when `low_byte` is set, its high bytes otherwise.
  virtual void ReadByteColumn(int plane, int column, bool low_byte, std::span<uint8_t> bytes) = 0;
};

/// The planes of a picture held in memory, laid out as the option holds them at the picture's
/// resolution: 2 planes of 100 bytes per scan line at high resolution, 4 of 48 at medium.
class BitmapPlaneSource final : public PlaneSource {
 public:
  /// Splits the picture's colour indexes into planes once; the picture is not kept.
  explicit BitmapPlaneSource(const picture::Picture& picture);
  void ReadScanLine(int plane, int y, std::span<uint8_t> bytes) override;
  void ReadByteColumn(int plane, int column, bool low_byte, std::span<uint8_t> bytes) override;

 private:
  static constexpr int kLineBytes = 100;
  struct Planes {
    uint8_t bytes[4][240][kLineBytes];  // plane, scan line, byte of the line
  };
  std::unique_ptr<Planes> planes_;
};

}  // namespace pixspool::dump
