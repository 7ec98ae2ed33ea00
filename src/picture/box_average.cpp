// Box averages: the spans along an axis, and rows streamed through a row of column sums.
#include "picture/box_average.h"

#include <cstring>

namespace pixspool::picture {

// A count below 1 is raised to 1 so that From never divides by zero. Start 10, length 5, count 2
// gives spans [10, 12) and [12, 15): each start is rounded down, so neighbours meet without a gap.
BoxAxis BoxAxis::Spread(uint32_t start, uint32_t length, int count) {
  BoxAxis axis;
  axis.base_ = start;
  axis.numerator_ = length;
  axis.denominator_ = static_cast<uint64_t>(std::max(count, 1));
  return axis;
}

BoxAxis BoxAxis::Scaled(int first, uint32_t source, uint32_t target, uint32_t limit) {
  BoxAxis axis;
  axis.numerator_ = source;
  // The offset joins the numerator before the division, so a piece starting at dot `first` rounds
  // as the whole grid does. With source 2 and target 3, dots 3, 4 and 5 start at pixels 2, 2 and
  // 3.
  axis.offset_ = static_cast<uint64_t>(std::max(first, 0)) * source;
  axis.denominator_ = std::max<uint32_t>(target, 1);
  axis.limit_ = limit;
  return axis;
}

void BoxAxis::Fill(int count, uint32_t* from, uint32_t* to) const {
  for (int i = 0; i < count; ++i) {
    from[i] = From(i);
    to[i] = To(i);
  }
}

void BoxRows::Begin(const BoxAxis& columns, int width, const BoxAxis& rows, int height) {
  rows_ = rows;
  width_ = std::clamp(width, 0, kMaxBoxDots);
  height_ = std::max(height, 0);
  first_column_ = width_ > 0 ? columns.From(0) : 0;
  columns.Fill(width_, from_, to_);
  for (int c = 0; c < width_; ++c) {
    // A span from the limit on is empty: paper.
    to_[c] = std::min(std::max(to_[c], from_[c]) - first_column_, kMaxBoxColumns);
    // Keeps from_ at or below to_, as EmitRow subtracts them unsigned.
    from_[c] = std::min(from_[c] - first_column_, to_[c]);
  }
  // Span ends never decrease, so the last dot's end bounds the columns to sum.
  columns_ = width_ > 0 ? to_[width_ - 1] : 0;
  row_ = 0;
  rows_in_sum_ = 0;
  std::memset(column_sums_, 0, sizeof(uint32_t) * columns_);
}

platform::Status BoxRows::EmitRow(GreyRows& out) {
  for (int c = 0; c < width_; ++c) {
    uint64_t sum = 0;
    for (uint32_t k = from_[c]; k < to_[c]; ++k) sum += column_sums_[k];
    // With no rows summed the area is 0, which BoxAverage turns into paper white.
    grey_[c] = BoxAverage(sum, uint64_t{rows_in_sum_} * (to_[c] - from_[c]));
  }
  ++row_;
  return out.GreyRow(grey_);
}

platform::Status BoxRows::AddRow(uint32_t y, const uint8_t* values, uint32_t count,
                                 const uint8_t* lookup, GreyRows& out) {
  if (!Wants(y)) return {};
  const uint32_t shown = std::min(count, columns_);
  if (lookup != nullptr)
    for (uint32_t x = 0; x < shown; ++x) column_sums_[x] += lookup[values[x]];
  else
    for (uint32_t x = 0; x < shown; ++x) column_sums_[x] += values[x];
  for (uint32_t x = shown; x < columns_; ++x) column_sums_[x] += 255;  // past the row: paper
  ++rows_in_sum_;
  if (y + 1 < rows_.To(row_)) return {};
  // This row completes the target row; an enlargement repeats it for the rows it spans too.
  if (platform::Status emitted = EmitRow(out); !emitted.Ok()) return emitted;
  // Two source rows spread over four: source row 0 completes target row 0, and To(1) is also 1, so
  // the same greys go out again; To(2) is 2 and waits.
  while (row_ < height_ && rows_.To(row_) == y + 1) {
    ++row_;
    if (platform::Status written = out.GreyRow(grey_); !written.Ok()) return written;
  }
  rows_in_sum_ = 0;
  std::memset(column_sums_, 0, sizeof(uint32_t) * columns_);
  return {};
}

platform::Status BoxRows::Finish(GreyRows& out) {
  while (row_ < height_) {
    if (platform::Status emitted = EmitRow(out); !emitted.Ok()) return emitted;
    // Only the first row emitted here can hold a partial sum; a zero count makes the rest white,
    // whatever column_sums_ still holds.
    rows_in_sum_ = 0;
  }
  return {};
}

}  // namespace pixspool::picture
