#pragma once
// Text streams back to paper: the printer's own characters drawn in the 5 x 7 dot font at the
// pitch, line spacing and form length the stream sets, a page at a time.
#include <cstddef>
#include <cstdint>

#include "pixprint/stream_decoder.h"
#include "printer_language/page_geometry.h"

namespace pixspool::pixprint {

/// True when `bytes` (a stream's first bytes) begin a text stream as pixprint writes one: DEC's
/// RIS (ESC c) first, or Epson's ESC @ ESC R.
bool IsTextStream(printer_language::PagePrinter printer, const uint8_t* bytes, size_t count);

/// A text stream decoded as it is fed: each character drawn at the printer's dot grid, its cell
/// as wide as the pitch, its line as tall as the line spacing; bold drawn twice a dot apart,
/// underline a row under the glyph. A form feed, or a line past the form length, ends a page,
/// which is the printer's line wide and the form length tall. Holds one page; whatever it does
/// not know it skips (DEC: escape and control sequences; Epson: ESC and one byte).
class TextDecoder {
 public:
  TextDecoder(printer_language::PagePrinter printer, StreamDecoder::PageDone page_done);
  /// Decodes the next `count` bytes. A failure when a page's call stopped it.
  platform::Status Feed(const uint8_t* bytes, size_t count);
  /// The stream's end: a page begun and not ended handed on.
  platform::Status Finish();

 private:
  enum class State : uint8_t { kText, kEscape, kControl, kDesignate, kArgument, kInches };
  void Reset();
  bool Byte(uint8_t b);
  bool Escape(uint8_t b);
  void Control(uint8_t final_byte);
  void Draw(char32_t ch);
  bool LineFeed(int rows);
  bool EndPage();
  int LineRows() const { return spacing216_ / 3; }

  const printer_language::PagePrinter printer_;
  StreamDecoder::PageDone page_done_;
  platform::Status failure_;
  DotCanvas canvas_;
  State state_ = State::kText;
  uint8_t command_ = 0;       // the ESC command awaiting its argument
  int parameters_[8] = {};    // a control sequence's parameters
  int parameter_count_ = 0;
  int pitch_tenths_ = 100;
  int spacing216_ = 36;       // the line spacing in 1/216 inch
  int form_rows_ = 792;       // the form length in dot rows (1/72 inch)
  uint8_t set_ = 0;
  bool bold_ = false, underline_ = false;
  int64_t x_thousandths_ = 0;  // the head's column in thousandths of a dot
  int y_ = 0;                 // the line's top dot row
  bool page_marked_ = false;  // the page has a character, a feed or a form feed
};

}  // namespace pixspool::pixprint
