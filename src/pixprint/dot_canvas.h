#pragma once
// A printed page's dots: a page whole, and one growing as a stream is decoded, within the
// largest page a stream may describe.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixspool::pixprint {

/// The dots printed on a page, row by row from the top left; a dot is 1, paper 0.
struct DotPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;
  DotPage() = default;
  DotPage(int w, int h) : width(w), height(h), dots(static_cast<size_t>(w) * h, 0) {}
  bool At(int x, int y) const { return dots[static_cast<size_t>(y) * width + x] != 0; }
  void Set(int x, int y, bool on) { dots[static_cast<size_t>(y) * width + x] = on; }
};

/// The largest page a stream may describe: at most 65535 dots a side and 67108864 dots.
inline constexpr int kMaxPageSide = 65535;
inline constexpr uint64_t kMaxPageDots = uint64_t{1} << 26;
/// The most bytes of stream one page may take (as many as the largest page has dots): an
/// endless stream is refused once it passes this.
inline constexpr uint64_t kMaxPageStreamBytes = kMaxPageDots;

/// A page being decoded: it grows as dots are set, never beyond the largest page; row y holds
/// its first RowLength(y) dots, the rest of the row is paper.
class DotCanvas {
 public:
  /// Makes the page reach (x, y); false when that lies beyond the largest page.
  bool Reach(int64_t x, int64_t y);
  /// True when a page reaching (x, y) lies within the largest page.
  bool Fits(int64_t x, int64_t y) const;
  /// Sets a dot of a page that Fits (x, y).
  void Set(int x, int y);
  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t RowLength(int y) const { return static_cast<size_t>(y) < rows_.size() ? rows_[y].size() : 0; }
  const uint8_t* Row(int y) const { return rows_[y].data(); }
  /// The page as one block of dots.
  DotPage ToPage() const;
  /// Back to an empty page, its memory given back.
  void Clear();

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> rows_;
};

}  // namespace pixspool::pixprint
