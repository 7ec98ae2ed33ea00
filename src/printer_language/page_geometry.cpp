// The printers' dot grids and lines, the papers and their printable areas.
#include "printer_language/page_geometry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace pixspool::printer_language {

PagePrinter PagePrinterOf(Protocol protocol) {
  switch (protocol) {
    case Protocol::kSixelLa50:
      return PagePrinter::kLa50;
    case Protocol::kSixelLa100:
      return PagePrinter::kLa100;
    case Protocol::kEpsonCorrected:
    case Protocol::kEpsonUncorrected:
      break;
  }
  // Reached by both Epson protocols; the correction choice is lost here, so going back through
  // ProtocolOf needs it passed again.
  return PagePrinter::kEpson;
}

bool ParsePrinter(const std::string& name, PagePrinter& printer) {
  for (PagePrinter each : {PagePrinter::kLa50, PagePrinter::kLa100, PagePrinter::kEpson}) {
    // Compares the characters, case included: "LA50" matches nothing, and `printer` then keeps its
    // old value.
    if (name == PrinterName(each)) {
      printer = each;
      return true;
    }
  }
  return false;
}

Protocol ProtocolOf(PagePrinter printer, bool epson_corrected) {
  switch (printer) {
    case PagePrinter::kLa50: return Protocol::kSixelLa50;
    case PagePrinter::kLa100: return Protocol::kSixelLa100;
    case PagePrinter::kEpson: break;
  }
  return epson_corrected ? Protocol::kEpsonCorrected : Protocol::kEpsonUncorrected;
}

DotGrid PrinterGrid(PagePrinter printer) {
  switch (printer) {
    case PagePrinter::kLa50:
      return {144, 72};
    case PagePrinter::kLa100:
      return {180, 72};
    case PagePrinter::kEpson:
      break;
  }
  return {120, 72};  // double density across, the pins 1/72 inch apart
}

// 1152 dots for the LA50, 1440 for the LA100, 960 for the Epson; kMaxLineDots has to stay the
// largest of these.
int LineDots(PagePrinter printer) { return kLineInches * PrinterGrid(printer).across; }

namespace {

// In the order of `Paper`; the sizes as libcups's PWG media table gives them, to the point.
constexpr PaperEntry kPaperTable[] = {
    {Paper::kLetter, "letter", "Letter", "na_letter_8.5x11in", 612, 792},
    {Paper::kA4, "a4", "A4", "iso_a4_210x297mm", 595, 842},
    {Paper::kLegal, "legal", "Legal", "na_legal_8.5x14in", 612, 1008},
};

}  // namespace

std::span<const PaperEntry> Papers() { return kPaperTable; }

const PaperEntry& PaperEntryOf(Paper paper) {
  for (const PaperEntry& entry : kPaperTable)
    if (entry.paper == paper) return entry;
  // A value outside the table falls back to Letter, so the reference always points into static
  // storage.
  return kPaperTable[0];
}

PaperSize PaperSizeOf(Paper paper) {
  const PaperEntry& entry = PaperEntryOf(paper);
  return {entry.name, entry.width_points, entry.height_points};
}

bool ParsePaper(const std::string& name, Paper& paper) {
  std::string lower = name;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const PaperEntry& entry : kPaperTable) {
    if (lower == entry.name) {
      paper = entry.paper;
      return true;
    }
  }
  return false;
}

// Unlike ParsePaper this is case-sensitive, and `paper` is written only on a match.
bool PaperOfPwgName(const std::string& pwg_name, Paper& paper) {
  for (const PaperEntry& entry : kPaperTable) {
    if (pwg_name == entry.pwg_name) {
      paper = entry.paper;
      return true;
    }
  }
  return false;
}

PrintableArea PrintableAreaOf(PagePrinter printer, Paper paper) {
  return PrintableAreaOf(printer, PaperSizeOf(paper));
}

PrintableArea PrintableAreaOf(PagePrinter printer, const PaperSize& size) {
  const DotGrid grid = PrinterGrid(printer);
  PrintableArea area;
  // Multiplied before dividing, as 18 / 72 alone would be 0 in integers; the LA100 gets 18 * 180 /
  // 72 = 45 dots.
  area.left = kPageMarginPoints * grid.across / 72;
  area.top = kPageMarginPoints * grid.down / 72;
  // In 64 bits: a paper size read from a file may be any number.
  const int64_t width = (int64_t{size.width_points} - 2 * kPageMarginPoints) * grid.across / 72;
  const int64_t height = (int64_t{size.height_points} - 2 * kPageMarginPoints) * grid.down / 72;
  // Letter on the LA50 gives (612 - 36) * 144 / 72 = 1152 dots, exactly its line. A4 on the LA100
  // gives 1397.5, cut to 1397. Wider papers stop at the line's length, and a paper narrower than
  // its two margins gets 0, not a negative width.
  area.width = static_cast<int>(std::clamp<int64_t>(width, 0, LineDots(printer)));
  area.height = static_cast<int>(std::clamp<int64_t>(height, 0, std::numeric_limits<int>::max()));
  return area;
}

PaperSize PaperSizeOfMedia(int width_hundredths_mm, int length_hundredths_mm) {
  // 2540 hundredths of a millimetre to the inch, 72 points.
  auto points = [](int hundredths) {
    // Half the divisor is added before the division, or subtracted for a negative size because C++
    // truncates toward zero. A4's width: (21000 * 72 + 1270) / 2540 = 595.8, cut to 595. The
    // product is taken in 64 bits, since 72 times a large int would overflow.
    return static_cast<int>((int64_t{hundredths} * 72 + (hundredths < 0 ? -1270 : 1270)) / 2540);
  };
  // The name stays empty because no table entry is looked up; PrintableAreaOf reads only the two
  // lengths.
  return {"", points(width_hundredths_mm), points(length_hundredths_mm)};
}

}  // namespace pixspool::printer_language
