#pragma once
// The one resampler of pictures and pages: box averages. Along each axis a target pixel covers a
// span of source pixels; its luminance is the rounded average of theirs. Rows stream through a
// row of column sums; nothing grows with the picture.
#include <algorithm>
#include <cstdint>

#include "platform/status.h"

namespace pixspool::picture {

/// The most target dots across a `BoxRows` makes.
inline constexpr int kMaxBoxDots = 4096;
/// The most source columns under a `BoxRows`'s dots.
inline constexpr uint32_t kMaxBoxColumns = 65535;

/// One axis of a resample: target pixel i covers source pixels [From(i), To(i)), at least one
/// (none only from the limit of `Scaled` on). Two neighbours' spans are the same one pixel (an
/// enlargement) or meet.
class BoxAxis {
 public:
  /// `count` target pixels over source pixels [start, start + length): pixel i from
  /// start + length * i / count.
  static BoxAxis Spread(uint32_t start, uint32_t length, int count);
  /// Dots `first`, `first` + 1, ... of a grid of `target` dots a unit laid over a source of
  /// `source` pixels a unit: dot `first` + i from (`first` + i) * source / target; no span past
  /// source pixel `limit`.
  static BoxAxis Scaled(int first, uint32_t source, uint32_t target, uint32_t limit);

  /// The first source pixel under target pixel `i`.
  uint32_t From(int i) const {
    return base_ + static_cast<uint32_t>((uint64_t(i) * numerator_ + offset_) / denominator_);
  }
  /// One past the last.
  uint32_t To(int i) const { return std::min(limit_, std::max(From(i) + 1, From(i + 1))); }
  /// Writes the spans of target pixels 0 to `count` - 1 into `from` and `to`.
  void Fill(int count, uint32_t* from, uint32_t* to) const;

 private:
  uint32_t base_ = 0;
  uint64_t numerator_ = 1, offset_ = 0, denominator_ = 1;
  uint32_t limit_ = UINT32_MAX;
};

/// The rounded average of `area` luminances that sum to `sum`; paper white (255) over none.
inline uint8_t BoxAverage(uint64_t sum, uint64_t area) {
  // Below this the sum (at most 255 a pixel) and its half fit in 32 bits: the cheaper division.
  constexpr uint64_t kNarrowArea = uint64_t{1} << 23;
  if (area == 0) return 255;
  if (area < kNarrowArea)
    return static_cast<uint8_t>(static_cast<uint32_t>(sum + area / 2) / static_cast<uint32_t>(area));
  return static_cast<uint8_t>((sum + area / 2) / area);
}

/// Where a resample's target rows go.
class GreyRows {
 public:
  virtual ~GreyRows() = default;
  /// The next target row: its luminances, 0 black to 255 white. A failure stops the resample.
  virtual platform::Status GreyRow(const uint8_t* grey) = 0;
};

/// Source rows in order to target rows of box averages: each source column summed down a target
/// row's rows, the dots' spans summed across once the row is complete, an enlarged row repeated.
class BoxRows {
 public:
  /// A resample of `width` dots (cut to kMaxBoxDots) across over `columns` and `height` rows
  /// over `rows`; the dots' source columns are cut to kMaxBoxColumns from the first, and a dot
  /// over no column (past a scaled axis's limit) is paper.
  void Begin(const BoxAxis& columns, int width, const BoxAxis& rows, int height);
  /// The dots across.
  int Width() const { return width_; }
  /// The source column the rows' values start at (under dot 0).
  uint32_t FirstColumn() const { return first_column_; }
  /// True when AddRow takes source row `y`: it is not before the next target row's rows, and a
  /// target row is still to come.
  bool Wants(uint32_t y) const { return row_ < height_ && y >= rows_.From(row_); }
  /// Source row `y` (rows before the next target row's or past the last are passed over):
  /// `count` values of source columns FirstColumn() on, the columns past them paper white; each
  /// value a luminance, or with `lookup` an index of its 256 luminances. Hands `out` the target
  /// rows it completes; the first failure.
  platform::Status AddRow(uint32_t y, const uint8_t* values, uint32_t count, const uint8_t* lookup,
                GreyRows& out);
  /// The target rows still to come, each of the source rows it had (paper white for none).
  platform::Status Finish(GreyRows& out);

 private:
  platform::Status EmitRow(GreyRows& out);

  BoxAxis rows_;
  int width_ = 0, height_ = 0;
  uint32_t first_column_ = 0, columns_ = 0;  // the source columns summed
  int row_ = 0;                              // target rows handed on
  uint32_t rows_in_sum_ = 0;
  uint32_t from_[kMaxBoxDots] = {};  // each dot's source columns, from FirstColumn()
  uint32_t to_[kMaxBoxDots] = {};
  uint32_t column_sums_[kMaxBoxColumns] = {};
  uint8_t grey_[kMaxBoxDots] = {};
};

}  // namespace pixspool::picture
