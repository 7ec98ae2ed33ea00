#pragma once
// A picture's rows folded, as they are read, into the option's layout (placed, scaled and cropped
// under the fit), then turned into its colours.
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_reader.h"
#include "picture/row_sink.h"

namespace pixspool::picture {

class PictureFold : public PictureRowSink {
 public:
  /// A fold into `picture` under `load`; `picture` is only changed from Begin on.
  PictureFold(const PictureLoad& load, Picture& picture) : load_(load), picture_(&picture) {}
  double Shrink(uint32_t width, uint32_t height) const override;
  bool TakesPasses() const override { return true; }
  /// Plans the fold; a failure when the picture's size is refused.
  platform::Status Begin(const PictureShape& shape) override;
  /// Folds a row's samples; a failure when a palette index is above the layout's highest
  /// colour and the dither keeps indexes only (none).
  platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                const uint8_t* samples) override;
  /// Completes the picture: averages, then palette indexes, grey levels or dithering.
  platform::Status Finish() override;

 private:
  struct Axis {
    // For each pixel of the placed area: the source span [from, to) it averages and the source
    // pixel under its centre.
    std::vector<uint32_t> from, to, centre;
    int offset = 0;  // where the placed area starts in the layout
  };
  // Where a `width` x `height` picture goes in the layout: the placed area and the source's crop.
  struct Placement {
    bool high = true;
    int area_width = 0, area_height = 0;
    uint32_t crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
    int printed = 0;
  };
  Placement Place(uint32_t width, uint32_t height) const;
  void AddIndexes(uint32_t y, uint32_t first, uint32_t step, uint32_t count, const uint8_t* indexes);
  void AddLuminance(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                    const uint8_t* luminance);

  PictureLoad load_;
  Picture* picture_;
  bool indexed_ = false;        // palette indexes come in
  bool keep_indexes_ = false;   // ... and are kept where they fit (auto, none)
  bool sum_luminance_ = false;  // luminances are summed (dithers, and auto when the palette may not fit)
  bool beyond_ = false;         // an index above the layout's highest colour came in
  int max_colour_ = 3;
  uint8_t darkest_index_ = 0;   // the palette's darkest colour
  uint8_t palette_light_[256] = {};
  std::vector<uint8_t> light_row_;  // a row of indexes as luminances
  Axis x_, y_;
  bool one_to_one_ = false;     // each placed pixel is one source pixel: no sums
  std::vector<uint64_t> sums_;  // darkness (255 - luminance) summed over each placed pixel's source area
};

}  // namespace pixspool::picture
