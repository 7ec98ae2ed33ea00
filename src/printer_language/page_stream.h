#pragma once
// Pages at a printer's own dot grid, written band by band: rows of dots in, Sixel lines of six
// rows or Epson passes of eight out, what is blank left out, the form length set, a form feed
// after each page.
#include <cstdint>

#include "printer_language/byte_sink.h"
#include "printer_language/epson_encoder.h"
#include "printer_language/form_length.h"
#include "printer_language/line_encoder.h"
#include "printer_language/page_geometry.h"
#include "printer_language/sixel_encoder.h"

namespace pixspool::printer_language {

/// The dot rows of one Sixel line, a band of the DEC printers' pages.
inline constexpr int kPageBandRows = 6;

/// A stream of pages: BeginStream, then for each page BeginPage, its rows, EndPage; then EndStream.
/// Holds one band and nothing else; every call returns success or the failed write's status,
/// after which the stream is to be given up.
///
/// Each page begins with its paper's form length (FormLengthFor, the page counted from the
/// stream's first). Sixel (LA50, LA100): then ESC P q (the LA100: ESC P 4 q), one line a band of six
/// rows, each ended by "-" and cut after its last dot, a blank band "-" alone; ESC \ and FF.
/// Epson: ESC @ and ESC P once, then each band of eight rows a pass, beginning at a row with a
/// dot (EpsonPassWriter: blank rows fed with ESC J, leading blanks spaced over, cut after the
/// last dot), FF after each page. Blank bands at a page's end are dropped. Between pages and after EndStream the printer
/// is in text mode.
class PageStream {
 public:
  /// Pages for `printer`, written to `sink`.
  PageStream(ByteSink& sink, PagePrinter printer);
  /// Writes the stream's start (Epson: ESC @ ESC P; Sixel: nothing). Once, before the first page.
  platform::Status BeginStream();
  /// Starts a page of rows `width` dots wide whose first dot is `left` dots into the printer's
  /// line (both clipped to the line), on paper `paper_length_points` long (1/72 inch): writes
  /// the form length, and for Sixel the graphics' introducer.
  platform::Status BeginPage(int width, int left, int paper_length_points);
  /// Adds the page's next dot row (between BeginPage and EndPage): `width` bytes, nonzero
  /// printing black. Each BandRows()-th row writes a band; blank bands are held back, and
  /// dropped at the end of the page.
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
  /// True when the next row begins a band (a Sixel line, an Epson pass).
  bool AtBandStart() const { return band_row_ == 0; }

 private:
  // Epson: a blank row that would begin a pass is fed over instead, so that passes begin at
  // a row with a dot. True when it was.
  bool StartsBlankPass();
  platform::Status FinishBand();
  platform::Status WriteSixelLine(int last);

  ByteSink& sink_;
  PagePrinter printer_;
  SixelEncoder sixel_;
  EpsonPassWriter epson_;
  int band_rows_;
  int64_t pages_begun_ = 0;
  bool page_open_ = false;
  int width_ = 0;
  int left_ = 0;
  int band_row_ = 0;        // rows of the current band so far
  int held_blank_ = 0;      // Sixel: blank lines not yet written
  bool band_inked_ = false;  // a row of the current band may have a dot
  // The band's dots per column, bit r for row r; a whole number of eight-column groups.
  uint8_t bits_[(kMaxLineDots + 7) / 8 * 8] = {};
  PrinterLine line_;
  PrinterLine blank_line_;
};

}  // namespace pixspool::printer_language
