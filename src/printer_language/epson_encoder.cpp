// Epson bit-image output: the pin-byte table, the aspect correction, line records; page passes.
#include "printer_language/epson_encoder.h"

#include <algorithm>

namespace pixspool::printer_language {

void ReverseBits(uint8_t value, uint8_t& result) {
  result = 0;
  for (int i = 0; i < 8; ++i)
    if (value & (1u << i)) result = static_cast<uint8_t>(result | (0x80u >> i));
}

uint8_t EpsonPinByte(uint8_t code) {
  uint8_t pins;
  ReverseBits(static_cast<uint8_t>((code - 63) & 0x3F), pins);
  return pins;
}

EpsonEncoder::EpsonEncoder(ByteSink& sink, bool corrected) : sink_(sink), corrected_(corrected) {
  for (int code = 63; code <= 126; ++code)
    code_table_[code] = EpsonPinByte(static_cast<uint8_t>(code));
}

platform::Status EpsonEncoder::BeginGraphics() {
  // ESC @: initialise the printer.
  static constexpr uint8_t kEpsonInitialise[] = {0x1B, '@'};
  return sink_.Write(kEpsonInitialise, sizeof kEpsonInitialise);
}

platform::Status EpsonEncoder::EncodeLine(const PrinterLine& line) {
  uint8_t* pins = record_ + 4;
  uint16_t count = 0;
  const uint8_t* codes = line.LineBuffer;
  if (corrected_) {
    // The printer's dots are wider apart across than down: every sixth column is merged, dot by
    // dot, into the fifth.
    uint8_t last = 0;
    for (int j = 1; j <= line.LineLength; ++j) {
      if (j % 6 != 0) {
        last = codes[j];
        pins[count++] = code_table_[last];
      } else {
        pins[count - 1] = code_table_[((codes[j] - 63) | (last - 63)) + 63];
      }
    }
  } else {
    for (int j = 1; j <= line.LineLength; ++j) pins[count++] = code_table_[codes[j]];
  }
  // ESC L nL nH: double-density bit image of nL + 256 nH columns.
  record_[0] = 0x1B;
  record_[1] = 'L';
  record_[2] = static_cast<uint8_t>(count % 256);
  record_[3] = static_cast<uint8_t>(count / 256);
  // ESC J 18: advance the paper 18/216 inch, one row of six dots; then CR.
  uint8_t* advance = pins + count;
  advance[0] = 0x1B;
  advance[1] = 'J';
  advance[2] = 0x12;
  advance[3] = 0x0D;
  return sink_.Write(record_, 4u + count + 4u);
}

EpsonPassWriter::EpsonPassWriter(ByteSink& sink) : sink_(sink) {
  for (int rows = 0; rows < 256; ++rows) ReverseBits(static_cast<uint8_t>(rows), pins_of_[rows]);
}

platform::Status EpsonPassWriter::BeginStream() {
  // ESC @: initialise the printer; ESC P: pica, 10 characters an inch, the spaces' width.
  static constexpr uint8_t kStart[] = {0x1B, '@', 0x1B, 'P'};
  held_feed_ = 0;
  return sink_.Write(kStart, sizeof kStart);
}

platform::Status EpsonPassWriter::WritePass(const uint8_t* rows, int left, int first, int last) {
  // ESC J n: feed n/216 inch, n at most 255, without moving the head.
  constexpr int kMostFeed = 255;
  uint8_t* at = record_;
  for (; held_feed_ > 0; held_feed_ -= std::min(held_feed_, kMostFeed)) {
    if (at == record_ + kMostFeedBytes) {
      if (platform::Status result = sink_.Write(record_, kMostFeedBytes); !result.Ok()) return result;
      at = record_;
    }
    *at++ = 0x1B;
    *at++ = 'J';
    *at++ = static_cast<uint8_t>(std::min(held_feed_, kMostFeed));
  }
  // Spaces over the whole characters of blank columns, from the head's place after CR.
  const int spaces = (left + first) / kEpsonPicaColumns;
  for (int i = 0; i < spaces; ++i) *at++ = ' ';
  const int from = spaces * kEpsonPicaColumns;  // the record's first column in the line
  const int count = left + last - from;
  // ESC L nL nH: double-density bit image of nL + 256 nH columns.
  *at++ = 0x1B;
  *at++ = 'L';
  *at++ = static_cast<uint8_t>(count % 256);
  *at++ = static_cast<uint8_t>(count / 256);
  for (int column = from; column < left + first; ++column) *at++ = 0;
  for (int x = first; x < last; ++x) *at++ = pins_of_[rows[x]];
  *at++ = 0x0D;  // CR: print the pass, the head back to the left
  held_feed_ = kFeedPerPass;
  return sink_.Write(record_, static_cast<size_t>(at - record_));
}

}  // namespace pixspool::printer_language
