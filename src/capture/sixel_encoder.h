#pragma once
// DEC Sixel output for the LA50 and LA100: the device control string, a left margin before every
// line, run-length-encoded lines, and for the LA100 every fourth column twice.
#include <cstdint>

#include "capture/byte_sink.h"
#include "capture/line_encoder.h"

namespace pixspool {

/// Widens `line` by a quarter for the LA100's wider dots: every fourth code twice.
void La100Stretch(PrinterLine& line);

class SixelEncoder final : public LineEncoder {
 public:
  /// Lines for a small or a large dump, for the LA50 or (with its stretch) the LA100.
  SixelEncoder(ByteSink& sink, bool small_size, bool la100);
  /// Lines at the printer's own dot grid, as a page has them: no margin, no stretch.
  explicit SixelEncoder(ByteSink& sink);
  /// ESC P q, in one write.
  platform::Status BeginGraphics() override;
  /// The margin, the run-length-encoded codes and "-", in one write.
  platform::Status EncodeLine(const PrinterLine& line) override;
  /// ESC \, in one write.
  platform::Status EndGraphics() override;
  /// The left margin written before every line: a repeat of blank columns.
  const char* MarginPrefix() const { return margin_prefix_; }

 private:
  ByteSink& sink_;
  const char* margin_prefix_;
  bool la100_;
  PrinterLine stretched_;
  // The encoded line: an encoded run of k >= 3 codes takes 2 + digits(k) <= k bytes, so the
  // encoded codes never outgrow the line; the margin and "-" add at most 7.
  uint8_t encoded_line_[kLineCapacity + 8];
};

}  // namespace pixspool
