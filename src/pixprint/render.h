#pragma once
// Printer streams back to paper: the dots a Sixel or Epson stream prints, and a PNG of the page
// with every dot at its true proportions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "conversion/paper.h"
#include "dump/dump.h"
#include "printer_language/byte_sink.h"

namespace pixspool::pixprint {

/// The dots printed on a page, row by row from the top left; a dot is 1, paper 0.
struct DotPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;
  DotPage() = default;
  DotPage(int w, int h) : width(w), height(h), dots(static_cast<size_t>(w) * h, 0) {}
  bool At(int x, int y) const { return dots[static_cast<size_t>(y) * width + x] != 0; }
  void Set(int x, int y, bool on) { dots[static_cast<size_t>(y) * width + x] = on; }
};

/// The largest page a stream may describe: at most 65535 dots a side and 67108864 dots.
inline constexpr int kMaxPageSide = 65535;
inline constexpr uint64_t kMaxPageDots = uint64_t{1} << 26;
/// The most bytes of stream one page may take (as many as the largest page has dots): an
/// endless stream is refused once it passes this.
inline constexpr uint64_t kMaxPageStreamBytes = kMaxPageDots;

/// A page being decoded: it grows as dots are set, never beyond the largest page; row y holds
/// its first RowLength(y) dots, the rest of the row is paper.
class DotCanvas {
 public:
  /// Makes the page reach (x, y); false when that lies beyond the largest page.
  bool Reach(int64_t x, int64_t y);
  /// True when a page reaching (x, y) lies within the largest page.
  bool Fits(int64_t x, int64_t y) const;
  /// Sets a dot of a page that Fits (x, y).
  void Set(int x, int y);
  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t RowLength(int y) const { return static_cast<size_t>(y) < rows_.size() ? rows_[y].size() : 0; }
  const uint8_t* Row(int y) const { return rows_[y].data(); }
  /// The page as one block of dots.
  DotPage ToPage() const;
  /// Back to an empty page, its memory given back.
  void Clear();

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> rows_;
};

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

/// Writes `page` to `out` as a black-on-white PNG, each dot `dot.width` x `dot.height` pixels,
/// at `dot.pixels_per_inch`. Success, or the failed write's error number and the system's text.
platform::Status WritePagePng(const DotPage& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out);
/// The same for a page being decoded.
platform::Status WritePagePng(const DotCanvas& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out);

/// Called with each rendered page's PNG, numbered from 1; `last` when no page follows. False
/// stops the render.
using PagePng = std::function<bool(int number, bool last, const std::vector<uint8_t>& png)>;

enum class RenderEnd { kDone, kRefused, kReadFailed, kStopped };

/// How a render ended, and for kRefused and kReadFailed the failure.
struct RenderResult {
  RenderEnd end = RenderEnd::kDone;
  platform::Status status;
};

/// Renders the stream of the printer of `protocol` read from `in`, in pieces, page by page:
/// each page's PNG goes to `page_png` once the next page has ended or the stream has (so that
/// `last` is known). kRefused or kReadFailed with the failure; kStopped when `page_png` stopped it.
RenderResult RenderPages(std::FILE* in, printer_language::Protocol protocol,
                         const PagePng& page_png);

/// The file for page `number` of a rendering to `name`: "-N" put before a ".png" ending (or
/// after the name without one).
std::string PageFileName(const std::string& name, int number);

}  // namespace pixspool::pixprint
