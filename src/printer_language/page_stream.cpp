// Pages band by band: rows to Sixel lines or Epson passes, the form length, form feeds.
#include "printer_language/page_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pixspool::printer_language {
namespace {

// FF: form feed, to the next top of form.
constexpr uint8_t kFormFeed[] = {0x0C};
// The code of a column of six blank dots.
constexpr uint8_t kBlankCode = 63;

}  // namespace

PageStream::PageStream(ByteSink& sink, PagePrinter printer)
    : sink_(sink),
      printer_(printer),
      sixel_(sink, printer == PagePrinter::kLa100 ? SixelPageGrid::k180 : SixelPageGrid::kUnnamed),
      epson_(sink),
      band_rows_(printer == PagePrinter::kEpson ? kEpsonPassRows : kPageBandRows) {}

platform::Status PageStream::BeginStream() {
  if (printer_ != PagePrinter::kEpson) return {};
  return epson_.BeginStream();
}

platform::Status PageStream::BeginPage(int width, int left, int paper_length_points) {
  const int line = LineDots(printer_);
  left_ = std::clamp(left, 0, line);
  width_ = std::clamp(width, 0, line - left_);
  band_row_ = 0;
  held_blank_ = 0;
  std::memset(bits_, 0, sizeof bits_);
  band_inked_ = false;
  page_open_ = true;
  if (platform::Status result = WriteFormLength(sink_, printer_, paper_length_points, pages_begun_++);
      !result.Ok())
    return result;
  if (printer_ == PagePrinter::kEpson) return {};
  return sixel_.BeginGraphics();
}

platform::Status PageStream::AddRow(const uint8_t* dots) {
  const int row = band_row_;
  unsigned inked = 0;
  for (int x = 0; x < width_; ++x) {
    const unsigned dot = dots[x] != 0;
    bits_[x] = static_cast<uint8_t>(bits_[x] | dot << row);
    inked |= dot;
  }
  band_inked_ = band_inked_ || inked != 0;
  if (inked == 0 && StartsBlankPass()) return {};
  if (++band_row_ < band_rows_) return {};
  return FinishBand();
}

platform::Status PageStream::AddPackedRow(const uint8_t* bits, bool one_is_black, int first_bit) {
  // Each byte of eight dots spread to eight bytes of 0 or 1 in memory order, the first dot first.
  static constexpr auto kSpread = [] {
    struct Table {
      uint64_t bytes[256];
    } table{};
    for (int v = 0; v < 256; ++v) {
      for (int i = 0; i < 8; ++i) {
        // Dot i goes to the i-th byte in memory, whichever end of the word that is.
        const int byte = std::endian::native == std::endian::little ? i : 7 - i;
        table.bytes[v] |= uint64_t((v >> (7 - i)) & 1) << (8 * byte);
      }
    }
    return table;
  }();
  const int row = band_row_;
  const unsigned flip = one_is_black ? 0 : 0xFF;
  const uint8_t* const from = bits + first_bit / 8;
  const unsigned shift = static_cast<unsigned>(first_bit % 8);
  // The bytes of the row from `from` on: the last holds the row's last dot.
  const int row_bytes = (first_bit % 8 + width_ + 7) / 8;
  // A blank row (every byte it touches blank, the usual row of a document) adds nothing.
  const uint64_t blank_word = one_is_black ? 0 : ~uint64_t{0};
  int scanned = 0;
  for (; scanned + 8 <= row_bytes; scanned += 8) {
    uint64_t word;
    std::memcpy(&word, from + scanned, sizeof word);
    if (word != blank_word) break;
  }
  if (scanned + 8 > row_bytes) {
    while (scanned < row_bytes && from[scanned] == static_cast<uint8_t>(blank_word)) ++scanned;
    if (scanned == row_bytes) {
      if (StartsBlankPass()) return {};
      return ++band_row_ < band_rows_ ? platform::Status() : FinishBand();
    }
  }
  band_inked_ = true;
  auto add = [&](int x, unsigned group) {
    if (group == 0) return;
    // bits_ holds a whole number of eight-dot groups, so the eight bytes are inside it.
    uint64_t column_bits;
    std::memcpy(&column_bits, bits_ + x, sizeof column_bits);
    column_bits |= kSpread.bytes[group] << row;
    std::memcpy(bits_ + x, &column_bits, sizeof column_bits);
  };
  const int whole = width_ / 8;  // groups of eight dots wholly inside the row
  if (shift == 0) {
    for (int i = 0; i < whole; ++i) add(8 * i, from[i] ^ flip);
  } else {
    // A whole group's last dots lie in the next byte, which is then the row's.
    for (int i = 0; i < whole; ++i)
      add(8 * i, (((from[i] << shift) | (from[i + 1] >> (8 - shift))) ^ flip) & 0xFF);
  }
  if (const int rest = width_ - 8 * whole; rest > 0) {
    unsigned group = (from[whole] << shift) & 0xFF;
    if (shift != 0 && whole + 1 < row_bytes) group |= from[whole + 1] >> (8 - shift);
    add(8 * whole, (group ^ flip) & (0xFF00u >> rest) & 0xFF);
  }
  if (++band_row_ < band_rows_) return {};
  return FinishBand();
}

platform::Status PageStream::AddBlankRows(int count) {
  for (; count > 0; --count) {
    if (StartsBlankPass()) continue;
    if (++band_row_ == band_rows_)
      if (platform::Status result = FinishBand(); !result.Ok()) return result;
  }
  return {};
}

bool PageStream::StartsBlankPass() {
  if (printer_ != PagePrinter::kEpson || band_row_ != 0) return false;
  epson_.BlankRow();
  return true;
}

platform::Status PageStream::FinishBand() {
  band_row_ = 0;
  int last = band_inked_ ? width_ : 0;
  band_inked_ = false;
  // The last column with a dot: eight columns at a time, then one.
  while (last >= 8) {
    uint64_t group;
    std::memcpy(&group, bits_ + last - 8, sizeof group);
    if (group != 0) break;
    last -= 8;
  }
  while (last > 0 && bits_[last - 1] == 0) --last;
  if (printer_ == PagePrinter::kEpson) {
    if (last == 0) {
      epson_.BlankPass();
      return {};
    }
    int first = 0;
    while (first + 8 <= last) {
      uint64_t group;
      std::memcpy(&group, bits_ + first, sizeof group);
      if (group != 0) break;
      first += 8;
    }
    while (bits_[first] == 0) ++first;
    const platform::Status result = epson_.WritePass(bits_, left_, first, last);
    std::memset(bits_, 0, static_cast<size_t>(last));
    return result;
  }
  if (last == 0) {
    ++held_blank_;
    return {};
  }
  return WriteSixelLine(last);
}

platform::Status PageStream::WriteSixelLine(int last) {
  for (; held_blank_ > 0; --held_blank_)
    if (platform::Status result = sixel_.EncodeLine(blank_line_); !result.Ok()) return result;
  uint8_t* __restrict codes = &line_.LineBuffer[1];
  const uint8_t* __restrict bits = bits_;
  std::memset(codes, kBlankCode, static_cast<size_t>(left_));
  codes += left_;
  for (int x = 0; x < last; ++x) codes[x] = static_cast<uint8_t>(kBlankCode + bits[x]);
  line_.LineLength = static_cast<uint16_t>(left_ + last);
  std::memset(bits_, 0, static_cast<size_t>(last));
  return sixel_.EncodeLine(line_);
}

platform::Status PageStream::EndPage() {
  if (!page_open_) return {};
  page_open_ = false;
  if (band_row_ > 0)
    if (platform::Status result = FinishBand(); !result.Ok()) return result;
  // The form feed passes over the blank bands held back.
  held_blank_ = 0;
  epson_.DropFeed();
  if (printer_ != PagePrinter::kEpson)
    if (platform::Status result = sixel_.EndGraphics(); !result.Ok()) return result;
  return sink_.Write(kFormFeed, sizeof kFormFeed);
}

platform::Status PageStream::EndStream() { return EndPage(); }

}  // namespace pixspool::printer_language
