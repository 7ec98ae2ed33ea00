#pragma once
// A printer protocol as the dump drives it: a prologue, one printer line of six-dot column codes
// at a time, an epilogue. Every call returns the I/O result of its writes.
#include <cstdint>

#include "platform/status.h"

namespace pixspool::printer_language {

/// The most column codes one printer line holds: a page's LA100 line, 8 inches at 180 dots an
/// inch (the dump's longest, the large LA100 line, is 960 codes stretched to 1200).
constexpr int kLineCapacity = 1440;

/// One printer line: column codes 63 to 126 (63 plus six dots, bit 0 the top one) at positions
/// 1 to LineLength of LineBuffer; position 0 is unused.
struct PrinterLine {
  uint8_t LineBuffer[kLineCapacity + 1];
  uint16_t LineLength = 0;
};

class LineEncoder {
 public:
  virtual ~LineEncoder() = default;
  /// Writes the protocol's prologue.
  virtual platform::Status BeginGraphics() = 0;
  /// Writes one line; `line` is left as it was.
  virtual platform::Status EncodeLine(const PrinterLine& line) = 0;
  /// Writes the protocol's epilogue, if it has one.
  virtual platform::Status EndGraphics() = 0;
};

}  // namespace pixspool::printer_language
