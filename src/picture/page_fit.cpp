// A picture's rows fitted to a page at a printer's dot grid: placement, area averages, halftoning.
#include "picture/page_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixspool::picture {
namespace {

int Rounded(double value) { return static_cast<int>(std::lround(value)); }

static_assert(kMaxHalftoneWidth <= kMaxBoxDots && kMaxPictureSide <= kMaxBoxColumns,
              "a page's row fits the resampler's");

}  // namespace

PagePlacement PlaceOnPage(uint32_t width, uint32_t height, const PageFrame& frame, Fit fit) {
  PagePlacement placed{0, 0, frame.width, frame.height};
  // Returning the whole frame here also keeps a zero size out of the divisions below.
  if (fit == Fit::kStretch || width == 0 || height == 0 || frame.width <= 0 || frame.height <= 0)
    return placed;
  // Rows a picture `dots` wide takes to keep its proportions on paper.
  const double rows_per_dot = double(height) / width / frame.dot_aspect;
  const bool width_bound = frame.width * rows_per_dot <= frame.height;
  // One test serves both fits: kFit keeps the frame's width when the width binds, kFill when it
  // does not. An 800 x 600 picture in a 1152 x 792 frame of aspect 2 takes 0.375 rows a dot, so
  // 432 rows at full width: kFit gives 1152 x 432, kFill 2112 x 792.
  if (width_bound == (fit == Fit::kFit)) {
    placed.height = std::max(1, Rounded(frame.width * rows_per_dot));
  } else {
    placed.width = std::max(1, Rounded(frame.height / rows_per_dot));
  }
  // Negative when kFill overflows the frame: (1152 - 2112) / 2 is -480. Begin relies on the uncut
  // size and clips later.
  placed.left = (frame.width - placed.width) / 2;
  placed.top = (frame.height - placed.height) / 2;
  return placed;
}

// The clamped width bounds every placed row, so grey_ and dots_ can hold it. frame_ is declared
// before halftoner_, which reads its width here.
PageFit::PageFit(const PageFrame& frame, Fit fit, Halftone halftone, bool negative, PageDotRows& out)
    : frame_{std::clamp(frame.width, 1, kMaxHalftoneWidth), std::max(frame.height, 1), frame.dot_aspect},
      fit_(fit),
      halftoner_(halftone, frame_.width),
      negative_(negative),
      out_(out) {}

PageFit::Visible PageFit::VisiblePart(uint32_t width, uint32_t height, const PagePlacement& placed) const {
  // Filled: the part of the picture inside the frame, centred; otherwise all of it.
  Visible visible{0, 0, width, height};
  if (placed.width > frame_.width) {
    // The product is taken in 64 bits so that it cannot wrap. 800 pixels placed 2112 dots wide in
    // a frame of 1152 leave 436 visible, starting at pixel 182.
    visible.width = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{width} * frame_.width / placed.width));
    visible.x = (width - visible.width) / 2;
  }
  if (placed.height > frame_.height) {
    visible.height = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{height} * frame_.height / placed.height));
    visible.y = (height - visible.height) / 2;
  }
  return visible;
}

// Picture pixels per dot along the less reduced axis; below 1 means that axis is enlarged. The 800
// x 600 picture under kFit gives min(800 / 1152, 600 / 432), about 0.69.
double PageFit::Shrink(uint32_t width, uint32_t height) const {
  const PagePlacement placed = PlaceOnPage(width, height, frame_, fit_);
  const Visible visible = VisiblePart(width, height, placed);
  const double across = double(visible.width) / std::min(placed.width, frame_.width);
  const double down = double(visible.height) / std::min(placed.height, frame_.height);
  return std::min(across, down);
}

platform::Status PageFit::Begin(const PictureShape& shape) {
  placed_ = PlaceOnPage(shape.width, shape.height, frame_, fit_);
  // Must come before the clipping below, since the overflow shows only in the uncut size.
  visible_ = VisiblePart(shape.width, shape.height, placed_);
  // The placed area cut to the frame.
  placed_.width = std::min(placed_.width, frame_.width);
  placed_.height = std::min(placed_.height, frame_.height);
  placed_.left = std::max(placed_.left, 0);
  placed_.top = std::max(placed_.top, 0);
  indexed_ = shape.indexed;
  // Indexes past the palette count as luminance 0, black.
  for (int i = 0; i < 256; ++i)
    palette_light_[i] = i < shape.palette_size ? PaletteLuminance(shape.palette[i]) : 0;
  rows_.Begin(BoxAxis::Spread(visible_.x, visible_.width, placed_.width), placed_.width,
              BoxAxis::Spread(visible_.y, visible_.height, placed_.height), placed_.height);
  halftoner_.Restart(placed_.width);
  return out_.Placed(placed_);
}

platform::Status PageFit::GreyRow(const uint8_t* grey) {
  const uint8_t* light = grey;
  // The incoming row is const, so it is turned over in grey_.
  if (negative_) {
    for (int c = 0; c < placed_.width; ++c) grey_[c] = static_cast<uint8_t>(255 - grey[c]);
    light = grey_;
  }
  halftoner_.Row(light, dots_);
  return out_.DotRow(dots_);
}

platform::Status PageFit::AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                       const uint8_t* samples) {
  if (first != 0 || step != 1) return {};
  // The min keeps count - skip from wrapping when a row ends before the visible part.
  const uint32_t skip = std::min(count, visible_.x);
  return rows_.AddRow(y, samples + skip, count - skip, indexed_ ? palette_light_ : nullptr, *this);
}

// A picture with fewer rows than its shape said: what was read, then paper.
platform::Status PageFit::Finish() { return rows_.Finish(*this); }

}  // namespace pixspool::picture
