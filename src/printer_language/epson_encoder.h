#pragma once
// Epson bit-image output: ESC @, then one double-density record per printer line, with an
// optional aspect correction that merges every sixth column into the fifth; and a page's passes
// of eight rows, blank ones a paper feed.
#include <cstdint>

#include "printer_language/byte_sink.h"
#include "printer_language/line_encoder.h"

namespace pixspool::printer_language {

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

/// The dot rows of one Epson page pass: the eight pins, 1/72 inch apart.
inline constexpr int kEpsonPassRows = 8;
/// The columns one character of 10 an inch (pica) spans at 120 dots an inch.
inline constexpr int kEpsonPicaColumns = 12;

/// A page's passes at the printer's own grid (the page path; the dump keeps EpsonEncoder): each
/// pass eight rows, at least 24/216 inch below the one before. Blank passes are paper held back and fed
/// with ESC J before the next pass that prints; the head is moved past whole blank characters
/// with spaces (pica, as the stream's start sets it) and a pass ends at its last dot.
class EpsonPassWriter {
 public:
  explicit EpsonPassWriter(ByteSink& sink);
  /// ESC @ (initialise the printer), ESC P (pica), in one write.
  platform::Status BeginStream();
  /// A pass with no dot: its paper is held back.
  void BlankPass() { held_feed_ += kFeedPerPass; }
  /// A blank row before a pass: its paper is held back.
  void BlankRow() { held_feed_ += kFeedPerRow; }
  /// Writes the held feed and a pass of `rows[first]` to `rows[last - 1]` (each a column's eight
  /// rows, bit r row r from the top; `rows[first]` not blank), `rows[x]` in column `left` + x of
  /// the printer's line (`left` + `last` <= kLineCapacity), then CR.
  platform::Status WritePass(const uint8_t* rows, int left, int first, int last);
  /// Drops the held feed (a form feed passes over it).
  void DropFeed() { held_feed_ = 0; }

 private:
  static constexpr int kFeedPerRow = 3;  // 1/216 inch: a row at 1/72
  static constexpr int kFeedPerPass = kEpsonPassRows * kFeedPerRow;
  ByteSink& sink_;
  int held_feed_ = 0;
  uint8_t pins_of_[256];  // the pin byte of a column of eight rows, bit 7 the top pin
  // The feed (three bytes per ESC J of 255 at most; a feed too long for the record is written
  // apart), the spaces, ESC L with its count and pin bytes, CR.
  static constexpr int kMostFeedBytes = 3 * 16;
  uint8_t record_[kMostFeedBytes + kLineCapacity / kEpsonPicaColumns + 4 + kLineCapacity + 1];
};

}  // namespace pixspool::printer_language
