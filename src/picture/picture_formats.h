#pragma once
// Inside the picture readers: each format's reader, and rows held whole for a sink that takes them
// in order only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/row_sink.h"

namespace pixspool::picture {

/// The PNG reader: `file` positioned after the 8-byte signature.
platform::Status ReadPngAfterSignature(std::FILE* file, PictureRowSink& sink);
/// The PNM reader: `file` positioned after "P" and the format digit `format` ('1' to '6').
platform::Status ReadPnmAfterMagic(std::FILE* file, char format, PictureRowSink& sink);

/// The JPEG reader: `file` positioned after `start`, the file's first `start_size` bytes.
platform::Status ReadJpegAfterStart(std::FILE* file, const uint8_t* start, size_t start_size,
                          PictureRowSink& sink);
/// The GIF reader: `file` positioned after `start`, the file's first `start_size` bytes.
platform::Status ReadGifAfterStart(std::FILE* file, const uint8_t* start, size_t start_size,
                         PictureRowSink& sink);

/// A picture held whole, one byte a pixel, as its rows come (in passes or in any order), then
/// handed on to `next` row by row, top to bottom, turned as EXIF orientation `orientation` (1-8)
/// says. `next` is asked and told the turned size.
class HeldRows : public PictureRowSink {
 public:
  HeldRows(PictureRowSink& next, int orientation) : next_(next), orientation_(orientation) {}
  double Shrink(uint32_t width, uint32_t height) const override;
  bool TakesPasses() const override { return true; }
  platform::Status Begin(const PictureShape& shape) override;
  platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                const uint8_t* samples) override;
  platform::Status Finish() override;
  /// Turns the rows as EXIF orientation `orientation` says (before Begin).
  void Orient(int orientation) { orientation_ = orientation; }
  /// True when orientation `orientation` swaps the width and the height.
  static bool Turns(int orientation) { return orientation >= 5 && orientation <= 8; }

 private:
  PictureRowSink& next_;
  int orientation_;
  uint32_t width_ = 0, height_ = 0;  // as the rows come
  std::vector<uint8_t> held_;
};

}  // namespace pixspool::picture
