#pragma once
// Pages at a printer's own dot grid, written band by band through the dump's Sixel and Epson
// encoders: rows of dots in, six-dot printer lines out, a form feed after each page.
#include <cstdint>

#include "capture/byte_sink.h"
#include "capture/epson_encoder.h"
#include "capture/line_encoder.h"
#include "capture/page_geometry.h"
#include "capture/sixel_encoder.h"

namespace pixspool {

/// The dot rows of one printer line, one band.
inline constexpr int kPageBandRows = 6;

/// A stream of pages: BeginStream, then for each page BeginPage, its rows, EndPage; then EndStream.
/// Holds one band and nothing else; every call returns success or the failed write's status,
/// after which the stream is to be given up.
///
/// Sixel (LA50, LA100): each page is ESC P q, one line a band ("-" after each), ESC \ and FF.
/// Epson: ESC @ once, then each band an ESC L record with ESC J 18 and CR, and FF after each page.
/// Between pages and after EndStream the printer is in text mode.
class PageStream {
 public:
  /// Pages for `printer`, written to `sink`.
  PageStream(ByteSink& sink, PagePrinter printer);
  /// Writes the stream's start (Epson: ESC @; Sixel: nothing). Once, before the first page.
  platform::Status BeginStream();
  /// Starts a page of rows `width` dots wide whose first dot is `left` dots into the printer's
  /// line; both are clipped to the line. Sixel: writes ESC P q.
  platform::Status BeginPage(int width, int left);
  /// Adds the page's next dot row (between BeginPage and EndPage): `width` bytes, nonzero printing black. Each sixth row writes
  /// a band; blank bands are held back and dropped at the end of the page.
  platform::Status AddRow(const uint8_t* dots);
  /// Adds a row of `width` dots packed eight to a byte, the first in bit 7 of `bits[0]`, or
  /// `first_bit` bits on (a raster line cut at its left margin); a 1 bit prints black when
  /// `one_is_black`, else a 0 bit does (as in a white-is-1 grey raster). Reads no byte past
  /// the row's last dot.
  platform::Status AddPackedRow(const uint8_t* bits, bool one_is_black, int first_bit = 0);
  /// Adds `count` blank rows.
  platform::Status AddBlankRows(int count);
  /// Writes the band begun (its missing rows blank), leaves graphics (Sixel: ESC \) and feeds
  /// to the next page (FF). Also the way to stop a page early: the stream stays well formed.
  platform::Status EndPage();
  /// Ends the stream: ends a page still open; afterwards the printer is in text mode.
  platform::Status EndStream();
  /// True between BeginPage and EndPage.
  bool PageOpen() const { return page_open_; }
  /// The page's width in dots, after clipping.
  int Width() const { return width_; }

 private:
  platform::Status FinishBand();

  ByteSink& sink_;
  PagePrinter printer_;
  SixelEncoder sixel_;
  EpsonEncoder epson_;
  LineEncoder& encoder_;
  bool page_open_ = false;
  int width_ = 0;
  int left_ = 0;
  int band_row_ = 0;        // rows of the current band so far
  int held_blank_ = 0;      // blank lines not yet written
  bool band_inked_ = false;  // a row of the current band may have a dot
  // The band's six dots per column, bit r for row r; a whole number of eight-column groups.
  uint8_t bits_[(kMaxLineDots + 7) / 8 * 8] = {};
  PrinterLine line_;
  PrinterLine blank_line_;
};

}  // namespace pixspool
