#pragma once
// DEC Sixel output for the LA50 and LA100: the device control string, a left margin before every
// line, run-length-encoded lines, and for the LA100 every fourth column twice.
#include <cstdint>

#include "printer_language/byte_sink.h"
#include "printer_language/line_encoder.h"

namespace pixspool::printer_language {

/// The horizontal grid a page's graphics name as they begin.
enum class SixelPageGrid : uint8_t {
  kUnnamed,  // ESC P q: 1/144 inch, the LA50's
  k180,      // ESC P 4 q: 1/180 inch at 2.5:1, the LA100's, on DEC's later printers too
};

/// Widens `line` by a quarter for the LA100's wider dots: every fourth code twice.
void La100Stretch(PrinterLine& line);

class SixelEncoder final : public LineEncoder {
 public:
  /// Lines for a small or a large dump, for the LA50 or (with its stretch) the LA100.
  SixelEncoder(ByteSink& sink, bool small_size, bool la100);
  /// Lines at the printer's own dot grid, as a page has them: no margin, no stretch, the
  /// graphics naming `grid`.
  SixelEncoder(ByteSink& sink, SixelPageGrid grid);
  /// ESC P q (ESC P 4 q for a page at 1/180 inch), in one write.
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
  SixelPageGrid grid_ = SixelPageGrid::kUnnamed;
  PrinterLine stretched_;
  // The encoded line: an encoded run of k >= 3 codes takes 2 + digits(k) <= k bytes, so the
  // encoded codes never outgrow the line; the margin and "-" add at most 7.
  uint8_t encoded_line_[kLineCapacity + 8];
};

}  // namespace pixspool::printer_language
