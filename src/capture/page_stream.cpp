// Pages band by band through the Sixel and Epson encoders: rows to six-dot lines, form feeds.
#include "capture/page_stream.h"

#include <algorithm>
#include <cstring>

namespace pixspool {
namespace {

// FF: form feed, to the next top of form.
constexpr uint8_t kFormFeed[] = {0x0C};
// The code of a column of six blank dots.
constexpr uint8_t kBlankCode = 63;

}  // namespace

PageStream::PageStream(ByteSink& sink, PagePrinter printer)
    : sink_(sink),
      printer_(printer),
      sixel_(sink),
      epson_(sink, false),
      encoder_(printer == PagePrinter::kEpson ? static_cast<LineEncoder&>(epson_)
                                              : static_cast<LineEncoder&>(sixel_)) {}

// Epson output is initialised once for the whole stream, while Sixel graphics are opened by
// BeginPage and closed by EndPage on each page.
int PageStream::BeginStream() {
  return printer_ == PagePrinter::kEpson ? encoder_.BeginGraphics() : 0;
}

int PageStream::BeginPage(int width, int left) {
  const int line = LineDots(printer_);
  // The margin is clamped first and the width then cut to what remains, so left_ + width_ never
  // exceeds the printer's line.
  left_ = std::clamp(left, 0, line);
  width_ = std::clamp(width, 0, line - left_);
  band_row_ = 0;
  held_blank_ = 0;
  std::memset(bits_, 0, sizeof bits_);
  page_open_ = true;
  return printer_ == PagePrinter::kEpson ? 0 : encoder_.BeginGraphics();
}

int PageStream::AddRow(const uint8_t* dots) {
  // Row r of the band is bit r of each column, so the top row is the lowest bit.
  const uint8_t bit = static_cast<uint8_t>(1u << band_row_);
  for (int x = 0; x < width_; ++x)
    if (dots[x] != 0) bits_[x] = static_cast<uint8_t>(bits_[x] | bit);
  return ++band_row_ == kPageBandRows ? FinishBand() : 0;
}

int PageStream::AddPackedRow(const uint8_t* bits, bool one_is_black) {
  const uint8_t bit = static_cast<uint8_t>(1u << band_row_);
  // After the flip a 1 is black in either polarity, and a zero byte can be skipped whole.
  const uint8_t flip = one_is_black ? 0 : 0xFF;
  for (int x = 0; x < width_; x += 8) {
    const uint8_t byte = static_cast<uint8_t>(bits[x / 8] ^ flip);
    if (byte == 0) continue;
    // Padding past the width must not print: with width_ 13 the second byte gives only 5 dots.
    const int end = std::min(8, width_ - x);
    for (int i = 0; i < end; ++i)
      if (byte & (0x80u >> i)) bits_[x + i] = static_cast<uint8_t>(bits_[x + i] | bit);
  }
  return ++band_row_ == kPageBandRows ? FinishBand() : 0;
}

int PageStream::AddBlankRows(int count) {
  // The rows only advance the band, since bits_ is already zero wherever no dot was set.
  for (; count > 0; --count) {
    if (++band_row_ == kPageBandRows)
      if (int result = FinishBand(); result != 0) return result;
  }
  return 0;
}

int PageStream::FinishBand() {
  band_row_ = 0;
  // Blank columns at the right are not sent.
  int last = width_;
  while (last > 0 && bits_[last - 1] == 0) --last;
  if (last == 0) {
    // Blank bands are only counted, and written once a later band has dots.
    ++held_blank_;
    return 0;
  }
  for (; held_blank_ > 0; --held_blank_)
    if (int result = encoder_.EncodeLine(blank_line_); result != 0) return result;
  uint8_t* codes = &line_.LineBuffer[1];
  std::memset(codes, kBlankCode, static_cast<size_t>(left_));
  // Dots in rows 0 and 2 give 5, hence code 68.
  for (int x = 0; x < last; ++x) codes[left_ + x] = static_cast<uint8_t>(kBlankCode + bits_[x]);
  line_.LineLength = static_cast<uint16_t>(left_ + last);
  // Columns from last onwards are already zero, so this clears the band for the next rows.
  std::memset(bits_, 0, static_cast<size_t>(last));
  return encoder_.EncodeLine(line_);
}

int PageStream::EndPage() {
  if (!page_open_) return 0;
  // Cleared before anything is written, so a second call does nothing, even after a failure.
  page_open_ = false;
  // A partly filled band goes out with its remaining rows blank.
  if (band_row_ > 0)
    if (int result = FinishBand(); result != 0) return result;
  held_blank_ = 0;  // the form feed passes over them
  if (int result = encoder_.EndGraphics(); result != 0) return result;
  return sink_.Write(kFormFeed, sizeof kFormFeed);
}

int PageStream::EndStream() { return EndPage(); }

}  // namespace pixspool
