#pragma once
// Bands of one-bit pixels become printer lines of six-dot column codes, each handed at once to
// the encoder of the chosen protocol.
#include <cstdint>

#include "printer_language/line_encoder.h"

namespace pixspool::dump {

/// One band of one-bit pixels, eight per byte, 1 printing black: row r, position i.
using BandRows = uint8_t[6][240];

class LineBuilder {
 public:
  /// Lines at `high_resolution` (false: medium, whose pixels are two dots), for `encoder`.
  LineBuilder(bool high_resolution, printer_language::LineEncoder& encoder);
  /// One small line from band rows 0 to 5, positions 0 to 2 * read_count - 1; encodes it.
  platform::Status BuildSmallLine(const BandRows& BandBuffer, int read_count);
  /// The large lines of a band of three byte columns (rows 0 to 2, positions 0 to 239): four at
  /// high resolution, eight at medium (each row of dots twice); encodes each.
  platform::Status BuildLargeLines(const BandRows& BandBuffer);

 private:
  void ClearLine();
  platform::Status EmitLargeLine(const uint8_t (&values)[240]);
  void DoubleVertically(const uint8_t (&values)[240]);

  bool high_resolution_;
  printer_language::LineEncoder& encoder_;
  uint8_t GroupRows[4][240];
  uint8_t DoubledUpper[240];
  uint8_t DoubledLower[240];
  printer_language::PrinterLine line_;
};

}  // namespace pixspool::dump
