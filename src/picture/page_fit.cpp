// A picture's rows fitted to a page at a printer's dot grid: placement, area averages, halftoning.
#include "picture/page_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixspool::platform {
namespace {

int Rounded(double value) { return static_cast<int>(std::lround(value)); }

// Areas below this have sums (at most 255 a pixel) and halves that fit in 32 bits.
constexpr uint64_t kNarrowArea = uint64_t{1} << 23;

}  // namespace

PagePlacement PlaceOnPage(uint32_t width, uint32_t height, const PageFrame& frame, Fit fit) {
  PagePlacement placed{0, 0, frame.width, frame.height};
  if (fit == Fit::kStretch || width == 0 || height == 0 || frame.width <= 0 || frame.height <= 0)
    return placed;
  // Rows a picture `dots` wide takes to keep its proportions on paper.
  const double rows_per_dot = double(height) / width / frame.dot_aspect;
  const bool width_bound = frame.width * rows_per_dot <= frame.height;
  if (width_bound == (fit == Fit::kFit)) {
    placed.height = std::max(1, Rounded(frame.width * rows_per_dot));
  } else {
    placed.width = std::max(1, Rounded(frame.height / rows_per_dot));
  }
  placed.left = (frame.width - placed.width) / 2;
  placed.top = (frame.height - placed.height) / 2;
  return placed;
}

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
    visible.width = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{width} * frame_.width / placed.width));
    visible.x = (width - visible.width) / 2;
  }
  if (placed.height > frame_.height) {
    visible.height = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{height} * frame_.height / placed.height));
    visible.y = (height - visible.height) / 2;
  }
  return visible;
}

double PageFit::Shrink(uint32_t width, uint32_t height) const {
  const PagePlacement placed = PlaceOnPage(width, height, frame_, fit_);
  const Visible visible = VisiblePart(width, height, placed);
  const double across = double(visible.width) / std::min(placed.width, frame_.width);
  const double down = double(visible.height) / std::min(placed.height, frame_.height);
  return std::min(across, down);
}

Status PageFit::Begin(const PictureShape& shape) {
  placed_ = PlaceOnPage(shape.width, shape.height, frame_, fit_);
  visible_ = VisiblePart(shape.width, shape.height, placed_);
  // The placed area cut to the frame.
  placed_.width = std::min(placed_.width, frame_.width);
  placed_.height = std::min(placed_.height, frame_.height);
  placed_.left = std::max(placed_.left, 0);
  placed_.top = std::max(placed_.top, 0);
  indexed_ = shape.indexed;
  for (int i = 0; i < 256; ++i)
    palette_light_[i] = i < shape.palette_size ? PaletteLuminance(shape.palette[i]) : 0;
  const auto w = static_cast<uint64_t>(placed_.width);
  for (int c = 0; c < placed_.width; ++c) {
    column_from_[c] = visible_.x + static_cast<uint32_t>(visible_.width * uint64_t(c) / w);
    column_to_[c] = std::max(column_from_[c] + 1,
                             visible_.x + static_cast<uint32_t>(visible_.width * uint64_t(c + 1) / w));
  }
  row_ = 0;
  rows_in_sum_ = 0;
  std::memset(column_sums_, 0, sizeof(uint32_t) * visible_.width);
  halftoner_.Restart(placed_.width);
  return out_.Placed(placed_);
}

uint32_t PageFit::SpanFrom(int row) const {
  return visible_.y + static_cast<uint32_t>(uint64_t{visible_.height} * row / placed_.height);
}

uint32_t PageFit::SpanTo(int row) const {
  return std::max(SpanFrom(row) + 1,
                  visible_.y + static_cast<uint32_t>(uint64_t{visible_.height} * (row + 1) / placed_.height));
}

Status PageFit::EmitRow() {
  for (int c = 0; c < placed_.width; ++c) {
    uint64_t sum = 0;
    const uint32_t* sums = column_sums_ + (column_from_[c] - visible_.x);
    for (uint32_t k = 0, n = column_to_[c] - column_from_[c]; k < n; ++k) sum += sums[k];
    const uint64_t area = uint64_t{rows_in_sum_} * (column_to_[c] - column_from_[c]);
    uint64_t light = 255;
    if (area != 0 && area < kNarrowArea)  // the usual case: a 32-bit division, cheaper
      light = static_cast<uint32_t>(sum + area / 2) / static_cast<uint32_t>(area);
    else if (area != 0)
      light = (sum + area / 2) / area;
    grey_[c] = static_cast<uint8_t>(negative_ ? 255 - light : light);
  }
  halftoner_.Row(grey_, dots_);
  ++row_;
  return out_.DotRow(dots_);
}

Status PageFit::AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                       const uint8_t* samples) {
  if (row_ >= placed_.height || y < SpanFrom(row_) || first != 0 || step != 1) return {};
  // Each visible column's sum down the rows of the placed row; the columns' spans are summed
  // once the placed row is complete.
  const uint32_t width = visible_.width;
  const uint32_t shown = count > visible_.x ? std::min(count - visible_.x, width) : 0;
  const uint8_t* row = samples + visible_.x;
  if (indexed_)
    for (uint32_t x = 0; x < shown; ++x) column_sums_[x] += palette_light_[row[x]];
  else
    for (uint32_t x = 0; x < shown; ++x) column_sums_[x] += row[x];
  for (uint32_t x = shown; x < width; ++x) column_sums_[x] += 255;  // past the row: paper
  ++rows_in_sum_;
  if (y + 1 < SpanTo(row_)) return {};
  // This row completes the placed row; an enlarged picture repeats it for the rows it spans too.
  if (Status emitted = EmitRow(); !emitted.Ok()) return emitted;
  while (row_ < placed_.height && SpanTo(row_) == y + 1) {
    halftoner_.Row(grey_, dots_);
    ++row_;
    if (Status written = out_.DotRow(dots_); !written.Ok()) return written;
  }
  rows_in_sum_ = 0;
  std::memset(column_sums_, 0, sizeof(uint32_t) * width);
  return {};
}

Status PageFit::Finish() {
  // A picture with fewer rows than its shape said: what was read, then paper.
  while (row_ < placed_.height) {
    if (Status emitted = EmitRow(); !emitted.Ok()) return emitted;
    rows_in_sum_ = 0;
  }
  return {};
}

}  // namespace pixspool::platform
