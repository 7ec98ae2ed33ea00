#pragma once
// Epson bit-image output: ESC @, then one double-density record per printer line, with an
// optional aspect correction that merges every sixth column into the fifth.
#include <cstdint>

#include "capture/byte_sink.h"
#include "capture/line_encoder.h"

namespace pixspool {

/// `result` := `value` with its eight bits mirrored; the two may be the same variable.
void ReverseBits(uint8_t value, uint8_t& result);
/// The pin byte of a column code: its six dots on pins 7 (top) down to 2.
uint8_t EpsonPinByte(uint8_t code);

class EpsonEncoder final : public LineEncoder {
 public:
  /// Fills the code table; `corrected` merges every sixth column into the fifth.
  EpsonEncoder(ByteSink& sink, bool corrected);
  /// ESC @ (initialise the printer).
  platform::Status BeginGraphics() override;
  /// ESC L, the count, the pin bytes, ESC J 18 and CR, in one write.
  platform::Status EncodeLine(const PrinterLine& line) override;
  /// An Epson dump has no epilogue: writes nothing.
  platform::Status EndGraphics() override { return {}; }
  /// The pin byte of each column code; entries 63 to 126 are filled.
  const uint8_t* EpsonCodeTable() const { return code_table_; }

 private:
  ByteSink& sink_;
  bool corrected_;
  uint8_t code_table_[127] = {};
  // The record: 4 bytes of command and count, at most 960 pin bytes, 4 bytes of advance.
  uint8_t record_[4 + kLineCapacity + 4];
};

}  // namespace pixspool
