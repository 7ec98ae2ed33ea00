#pragma once
// Sixel and Epson streams decoded as they are fed, a page at a time, into the dots each page
// prints.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pixprint/dot_canvas.h"
#include "platform/status.h"

namespace pixspool::pixprint {

/// A Sixel or an Epson stream decoded as it is fed, piece by piece, a page at a time: a form
/// feed outside graphics ends a page; what follows the last form feed is a page when it prints
/// or feeds paper. It holds the page being decoded and the piece of a command cut by a piece's
/// end (at most an ESC L record), whatever the stream's length.
///
/// A Sixel stream begins, after blanks and set-up sequences (ESC [ ... or ESC and a final
/// byte, as an LN03 takes them), with a Sixel device control string (ESC P ... q, or its 8-bit
/// introducer 90h); later, text outside graphics is skipped. An Epson stream begins, after
/// blanks, with ESC @, and holds ESC L records, ESC J, ESC @, spaces (pica), CR, FF, and the
/// set-up pixprint writes (ESC P, the form length ESC 3 n, ESC C n or ESC C NUL n, ESC 2).
/// The size of the pieces a stream is read and fed in.
inline constexpr size_t kReadPiece = 65536;

class StreamDecoder {
 public:
  /// Called with each page as it ends; a failure stops the decoding (Feed and Finish return it).
  using PageDone = std::function<platform::Status(const DotCanvas& page)>;

  StreamDecoder(bool sixel, PageDone page_done);
  /// Decodes the next `count` bytes of the stream. A failure naming why when the stream is
  /// refused (not this printer's, a page beyond the largest) or a page's call stopped it.
  platform::Status Feed(const uint8_t* bytes, size_t count);
  /// The stream's end: the last page handed on. A failure as Feed's.
  platform::Status Finish();

 private:
  // Decodes what is held; `at_end` when no more bytes follow. False with failure_ set.
  bool Decode(bool at_end);
  bool DecodeSixel(bool at_end);
  // One step of a decoding at held_[at]: on to the next, a command cut short and held for more
  // bytes, or the stream refused (failure_ set).
  enum class Step { kNext, kHeld, kRefused };
  // Sixel outside graphics: their introducer, and before it blanks and set-up sequences; after
  // the first graphics, text, a form feed ending the page.
  Step SixelText(size_t& at, bool at_end);
  // Sixel inside graphics: six-dot columns, repeats, raster attributes, colours, line controls,
  // the string terminator.
  Step SixelGraphics(size_t& at, bool at_end);
  // A decimal number at held_[at], capped; false when the bytes end inside it.
  bool SixelNumber(size_t& at, uint32_t& value) const;
  bool DecodeEpson(bool at_end);
  bool EndPage();
  bool Refuse(const std::string& why);

  const bool sixel_;
  PageDone page_done_;
  std::vector<uint8_t> held_;  // bytes not yet decoded: at most one command cut short
  uint64_t held_offset_ = 0;   // the stream offset of held_[0]
  uint64_t page_start_ = 0;    // the stream offset where the page being decoded began
  size_t at_ = 0;              // the next byte of held_ to decode
  platform::Status failure_;
  DotCanvas canvas_;
  bool begun_ = false;        // the stream's first graphics (Sixel) or ESC @ (Epson) seen
  bool page_prints_ = false;  // the page being decoded has graphics or feeds paper
  int pages_ = 0;             // pages handed on
  // Sixel: inside graphics, the current column, the top row of the current band.
  bool in_graphics_ = false;
  bool band_used_ = false;
  int64_t x_ = 0, band_y_ = 0;
  // Epson: the current column and the paper's advance in 1/216 inch.
  int64_t y216_ = 0;
};

/// The dots a Sixel stream's first page prints: every dot of its graphics (ESC P ... q up to
/// ESC \), with or without raster attributes, whatever its colours (the printers have one ink).
/// A failure naming why when the stream is refused or holds no Sixel graphics.
platform::Status DecodeSixel(const uint8_t* bytes, size_t count, DotPage& page);

/// The dots an Epson bit-image stream's first page prints: ESC @, then records of ESC L with its
/// count and pin bytes (bit 7 the top needle), ESC J n (n/216 inch down), spaces, CR, FF and
/// the set-up StreamDecoder takes.
/// A failure naming the first byte that is none of these.
platform::Status DecodeEpson(const uint8_t* bytes, size_t count, DotPage& page);

}  // namespace pixspool::pixprint
