#pragma once
// A picture's rows fitted to a page's printable area at a printer's dot grid, one dot a pixel and
// the proportions true, averaged or repeated as they come and halftoned row by row.
#include <cstdint>
#include <string>

#include "picture/box_average.h"
#include "picture/halftone.h"
#include "picture/picture_reader.h"
#include "picture/row_sink.h"

namespace pixspool::picture {

/// The area a picture is fitted into: its size in dots and the shape of one dot.
struct PageFrame {
  int width = 0;             // dots across, at most kMaxHalftoneWidth
  int height = 0;            // dot rows down
  double dot_aspect = 2.0;   // a dot's height over its width on paper (LA50: 1/72 over 1/144)
};

/// Where the picture lies in the frame, in dots.
struct PagePlacement {
  int left = 0, top = 0, width = 0, height = 0;
};

/// Where the page's dot rows go.
class PageDotRows {
 public:
  virtual ~PageDotRows() = default;
  /// Once, before the rows: where they lie in the frame. A failure stops the read.
  virtual platform::Status Placed(const PagePlacement& placement) = 0;
  /// The next of placement.height rows: placement.width bytes, 1 printing black. A failure
  /// (e.g. a failed write) stops the read.
  virtual platform::Status DotRow(const uint8_t* dots) = 0;
};

/// Where `fit` places a `width` x `height` picture (square pixels) in `frame`: kFit whole and
/// centred, kFill covering the frame (centred, the overflow cut), kStretch the whole frame.
PagePlacement PlaceOnPage(uint32_t width, uint32_t height, const PageFrame& frame, Fit fit);

/// A reader's rows to a page's dot rows: placed by PlaceOnPage, each dot the average of the
/// picture's pixels under it (or the pixel under it, when enlarged), `negative` turning grey
/// over, halftoned by `halftone` (the box averages of `BoxRows`). Holds a row of sums at most
/// 65535 wide; nothing grows with the picture.
class PageFit final : public PictureRowSink, private GreyRows {
 public:
  PageFit(const PageFrame& frame, Fit fit, Halftone halftone, bool negative, PageDotRows& out);
  double Shrink(uint32_t width, uint32_t height) const override;
  platform::Status Begin(const PictureShape& shape) override;
  platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                const uint8_t* samples) override;
  platform::Status Finish() override;

 private:
  struct Visible {  // the picture's pixels that reach the placed area
    uint32_t x = 0, y = 0, width = 0, height = 0;
  };
  Visible VisiblePart(uint32_t width, uint32_t height, const PagePlacement& placed) const;
  /// An averaged row: turned over when negative, halftoned, handed on.
  platform::Status GreyRow(const uint8_t* grey) override;

  PageFrame frame_;
  Fit fit_;
  Halftoner halftoner_;
  bool negative_;
  PageDotRows& out_;
  PagePlacement placed_;
  Visible visible_;
  bool indexed_ = false;
  uint8_t palette_light_[256] = {};
  BoxRows rows_;
  uint8_t grey_[kMaxHalftoneWidth] = {};
  uint8_t dots_[kMaxHalftoneWidth] = {};
};

}  // namespace pixspool::picture
