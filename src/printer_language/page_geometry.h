#pragma once
// A page at a printer's own dot grid: each printer's dots per inch and line, the papers, and the
// printable area of each paper in each printer's dots.
#include <span>
#include <string>

#include "printer_language/protocol.h"

namespace pixspool::printer_language {

/// The printers a page is made for: one dot a pixel at each one's own grid.
enum class PagePrinter : uint8_t { kLa50, kLa100, kEpson };

/// Each printer's one name, as pixprint's -p, the PPDs' *PixPrinter and the application's
/// drivers spell it: "la50", "la100", "epson".
constexpr const char* PrinterName(PagePrinter printer) {
  switch (printer) {
    case PagePrinter::kLa50: return "la50";
    case PagePrinter::kLa100: return "la100";
    case PagePrinter::kEpson: return "epson";
  }
  return "";
}

/// The papers a page is laid out on.
enum class Paper : uint8_t { kLetter, kA4, kLegal };

/// Dots per inch across and down.
struct DotGrid {
  int across = 144;
  int down = 72;
};

/// A paper's size in points (1/72 inch), as CUPS and libpaper give it.
struct PaperSize {
  const char* name;  // "letter", "a4", "legal"
  int width_points;
  int height_points;
};

/// A paper the pages are laid out on: every name it goes by and its size, the one table of them
/// that pixprint, the CUPS filters and the printer application read.
struct PaperEntry {
  Paper paper;
  const char* name;      // libpaper's and pixprint's: "letter", "a4", "legal"
  const char* ppd_name;  // the PPD's PageSize: "Letter", "A4", "Legal"
  const char* pwg_name;  // IPP's media name: "na_letter_8.5x11in", "iso_a4_210x297mm", ...
  int width_points;
  int height_points;
};

/// The part of a paper a printer prints on, in its dots, from the paper's top left corner.
struct PrintableArea {
  int left = 0;    // dots from the paper's left edge to the first printed column
  int top = 0;     // dot rows from the paper's top edge to the first printed row
  int width = 0;   // dots across
  int height = 0;  // dot rows down
};

/// The margin on every side of every paper: 1/4 inch, 18 points.
inline constexpr int kPageMarginPoints = 18;
/// The widest printer line: 8 inches, 80 columns at 10 characters an inch.
inline constexpr int kLineInches = 8;
/// The most dots any printer's line holds (the LA100's 8 inches at 180 dots an inch).
inline constexpr int kMaxLineDots = 1440;

/// The printer of a dump protocol (both Epson forms are the one Epson printer).
PagePrinter PagePrinterOf(Protocol protocol);
/// The printer `name` spells exactly, as PrinterName gives it; false if none.
bool ParsePrinter(const std::string& name, PagePrinter& printer);
/// The dump protocol of `printer`, an Epson's aspect corrected when `epson_corrected`.
Protocol ProtocolOf(PagePrinter printer, bool epson_corrected = true);
/// The printer's grid: LA50 144 x 72, LA100 180 x 72, Epson 120 x 72 dots per inch.
DotGrid PrinterGrid(PagePrinter printer);
/// The most dots one of the printer's lines holds: 8 inches at its grid across.
int LineDots(PagePrinter printer);
/// Every paper the pages are laid out on: Letter, A4, Legal, in the order media lists name them.
std::span<const PaperEntry> Papers();
/// The table's entry of `paper`.
const PaperEntry& PaperEntryOf(Paper paper);
/// Letter 612 x 792, A4 595 x 842, Legal 612 x 1008 points.
PaperSize PaperSizeOf(Paper paper);
/// The paper a name spells ("letter", "a4", "legal", any case, as libpaper names them); false if none.
bool ParsePaper(const std::string& name, Paper& paper);
/// The paper of an IPP media name as the table spells it ("iso_a4_210x297mm"); false if none.
bool PaperOfPwgName(const std::string& pwg_name, Paper& paper);
/// The printable area: the paper less its margins, no wider than the printer's line.
PrintableArea PrintableAreaOf(PagePrinter printer, Paper paper);
/// The same for a paper of any size (as a job's page size gives it; none smaller than nothing).
PrintableArea PrintableAreaOf(PagePrinter printer, const PaperSize& size);
/// A paper size given in hundredths of a millimetre (as IPP's media-col gives it) in points, each
/// to the nearest: A4's 21000 x 29700 is 595 x 842, as CUPS and libpaper have it.
PaperSize PaperSizeOfMedia(int width_hundredths_mm, int length_hundredths_mm);

}  // namespace pixspool::printer_language
