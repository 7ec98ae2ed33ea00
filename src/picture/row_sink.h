#pragma once
// Where a picture reader's rows go: the picture's shape once the file has told it, then its rows
// one by one. The option's layouts take them through PictureFold; a page at a printer's dot grid
// can take them the same way.
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace pixspool::picture {

/// One entry of a palette picture's palette; its transparency in alpha (255: opaque).
struct PaletteColour {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

/// What a reader knows of a picture before its rows.
struct PictureShape {
  /// The picture as its rows come: after a reduced decode and after its orientation is applied.
  uint32_t width = 0, height = 0;
  /// True: each sample is an index into `palette` (an index at or past `palette_size` is black).
  /// False: each sample is a luminance, 0 black to 255 white, the picture laid over white paper.
  bool indexed = false;
  int palette_size = 0;
  PaletteColour palette[256];
  /// True: the rows come in an interlaced file's passes (only to a sink that TakesPasses).
  bool passes = false;
};

/// A picture's receiver. A reader calls Shrink (any number of times), then Begin, then AddRow for
/// the rows, then Finish; it stops at the first failure, and returns the sink's as its own.
class PictureRowSink {
 public:
  virtual ~PictureRowSink() = default;
  /// How many times smaller than `width` x `height` the picture will be placed, on the axis it
  /// shrinks least (1 or less: not shrunk): a reader may decode it reduced by up to that much.
  virtual double Shrink(uint32_t width, uint32_t height) const = 0;
  /// True when rows may come in passes: pieces of rows, each row more than once, out of order.
  /// Otherwise every row comes once, whole (first 0, step 1, count width), top to bottom.
  virtual bool TakesPasses() const { return false; }
  /// The picture to come; a failure when the sink refuses it.
  virtual platform::Status Begin(const PictureShape& shape) = 0;
  /// `count` samples (as `shape.indexed` says) of row `y` at columns first, first + step, ...;
  /// a failure stops the read.
  virtual platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                        const uint8_t* samples) = 0;
  /// After the last row; a failure when the picture cannot be completed.
  virtual platform::Status Finish() = 0;
};

/// Luminance of an RGBA pixel laid over white paper, 0 (black) to 255 (white).
int LuminanceOverWhite(const uint8_t* rgba);
/// The luminance of a palette colour laid over white paper.
uint8_t PaletteLuminance(const PaletteColour& colour);

}  // namespace pixspool::picture
