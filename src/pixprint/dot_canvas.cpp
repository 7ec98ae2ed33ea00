// A printed page's dots, whole or growing as a stream is decoded.
#include "pixprint/dot_canvas.h"

#include <algorithm>

namespace pixspool::pixprint {

bool DotCanvas::Reach(int64_t x, int64_t y) {
  if (!Fits(x, y)) return false;
  width_ = std::max<int>(width_, static_cast<int>(x) + 1);
  height_ = std::max<int>(height_, static_cast<int>(y) + 1);
  return true;
}

bool DotCanvas::Fits(int64_t x, int64_t y) const {
  if (x >= kMaxPageSide || y >= kMaxPageSide) return false;
  // Both sides are at most 65535 here, so the 64-bit product cannot overflow; 8192 by 8192 is
  // exactly 67108864 and still fits.
  return uint64_t(std::max<int64_t>(width_, x + 1)) * std::max<int64_t>(height_, y + 1) <= kMaxPageDots;
}

void DotCanvas::Set(int x, int y) {
  // Only the height grows here: Reach must already have taken the width past x, since ToPage lays
  // rows out width_ apart.
  height_ = std::max(height_, y + 1);
  if (static_cast<size_t>(y) >= rows_.size()) rows_.resize(y + 1);
  auto& row = rows_[y];
  if (static_cast<size_t>(x) >= row.size()) row.resize(x + 1, 0);
  row[x] = 1;
}

DotPage DotCanvas::ToPage() const {
  DotPage page(width_, height_);
  for (size_t y = 0; y < rows_.size(); ++y)
    std::copy(rows_[y].begin(), rows_[y].end(), page.dots.begin() + y * width_);
  return page;
}

void DotCanvas::Clear() {
  width_ = height_ = 0;
  // Swapping with an empty vector frees the rows; clear() could keep their capacity.
  std::vector<std::vector<uint8_t>>().swap(rows_);
}

}  // namespace pixspool::pixprint
