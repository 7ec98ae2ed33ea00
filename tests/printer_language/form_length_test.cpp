// Form lengths: the bytes for each paper on each printer, and a long stack of pages in step.
#include "printer_language/form_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace pixspool::testing {
namespace {

// Takes the length from the setting's size rather than from a terminator.
std::string Bytes(const printer_language::FormLengthBytes& setting) {
  return std::string(reinterpret_cast<const char*>(setting.bytes),
                     static_cast<size_t>(setting.size));
}

// Lengths are in 1/216 inch, three to a point. A4 is 842 * 3 = 2526, or 70.17 DEC lines of 36;
// three pages need 210.5 lines, rounded to 211, so page 2 gets 211 - 140 = 71. Epson gets a
// spacing times a line count: 133 * 19 = 2527 for the first A4 page, then 101 * 25 = 2525,
// together exactly 2 * 2526. The final ESC 2 returns to the default line spacing. The strings are
// split because a digit or C after \x1b would be read as part of the hex escape.
TEST(FormLengthTest, BytesForEachPaper) {
  struct Case {
    printer_language::PagePrinter printer;
    printer_language::Paper paper;
    int64_t page;
    std::string bytes;
  } cases[] = {
      {printer_language::PagePrinter::kLa50, printer_language::Paper::kLetter, 0, "\x1b[66t"},
      {printer_language::PagePrinter::kLa100, printer_language::Paper::kLegal, 7, "\x1b[84t"},
      {printer_language::PagePrinter::kLa50, printer_language::Paper::kA4, 0,
       "\x1b[70t"},  // 11.67 of 11.69 inches
      {printer_language::PagePrinter::kLa50, printer_language::Paper::kA4, 2,
       "\x1b[71t"},  // three pages of 70 would end half a line early
      {printer_language::PagePrinter::kLa50, printer_language::Paper::kA4, 3, "\x1b[70t"},
      {printer_language::PagePrinter::kEpson, printer_language::Paper::kLetter, 0,
       std::string("\x1b"
                   "3"
                   "\xd8"
                   "\x1b"
                   "C"
                   "\x0b"
                   "\x1b"
                   "2")},
      {printer_language::PagePrinter::kEpson, printer_language::Paper::kLegal, 0,
       std::string("\x1b"
                   "3"
                   "\xfc"
                   "\x1b"
                   "C"
                   "\x0c"
                   "\x1b"
                   "2")},
      {printer_language::PagePrinter::kEpson, printer_language::Paper::kA4, 0,
       std::string("\x1b"
                   "3"
                   "\x85"
                   "\x1b"
                   "C"
                   "\x13"
                   "\x1b"
                   "2")},
      {printer_language::PagePrinter::kEpson, printer_language::Paper::kA4, 1,
       std::string("\x1b"
                   "3"
                   "\x65"
                   "\x1b"
                   "C"
                   "\x19"
                   "\x1b"
                   "2")},
  };
  for (const Case& c : cases) {
    const printer_language::PaperSize paper = printer_language::PaperSizeOf(c.paper);
    EXPECT_EQ(Bytes(printer_language::FormLengthFor(c.printer, paper.height_points, c.page)),
              c.bytes)
        << paper.name << " page " << c.page;
  }
}

// The top of every page of a long stack lies within half a settable step of its place, and every
// setting is one the printer takes.
TEST(FormLengthTest, StacksStayInStep) {
  for (printer_language::PagePrinter printer :
       {printer_language::PagePrinter::kLa50, printer_language::PagePrinter::kEpson}) {
    // Besides the three papers, 500 points is a length of no listed paper and 100000 lies beyond
    // what can be set.
    for (int points : {792, 842, 1008, 500, 100000}) {
      // The longest form is 127 lines of 255/216 inch, 32385 units or 10795 points, so 100000
      // points is expected to behave as 10795. The factor 3 turns points into units of 1/216 inch.
      const int length = std::clamp(points, 1, 127 * 255 / 3) * 3;
      int64_t top = 0;
      int most_off = 0;
      for (int64_t page = 0; page < 500; ++page) {
        top += printer_language::FormLength216(printer, points, page);
        // Compares the summed lengths with the ideal end of this page, so rounding that piled up
        // from page to page would show even if each single page were close.
        most_off = std::max<int>(most_off, static_cast<int>(std::llabs(top - (page + 1) * length)));
        const printer_language::FormLengthBytes setting =
            printer_language::FormLengthFor(printer, points, page);
        if (printer == printer_language::PagePrinter::kEpson) {
          // ESC 3 n, ESC C m and ESC 2 are 3 + 3 + 2 = 8 bytes, which puts the spacing n at index
          // 2 and the line count m at index 5. ESC C takes at most 127 lines.
          ASSERT_EQ(setting.size, 8);
          EXPECT_GE(setting.bytes[2], 1);
          EXPECT_GE(setting.bytes[5], 1);
          EXPECT_LE(setting.bytes[5], 127);
          EXPECT_EQ(setting.bytes[2] * setting.bytes[5],
                    printer_language::FormLength216(printer, points, page));
        } else {
          // Skips ESC and the bracket; atoi then stops at the 't'. For Letter, 66 lines of 36
          // units make 2376, the same as 792 * 3.
          EXPECT_EQ(std::atoi(Bytes(setting).substr(2).c_str()) * 36,
                    printer_language::FormLength216(printer, points, page));
        }
      }
      // Half a DEC line (18 units); Epson's nearest settings lie a unit or two apart.
      EXPECT_LE(most_off, printer == printer_language::PagePrinter::kEpson ? 2 : 18)
          << points << " points";
    }
  }
}

}  // namespace
}  // namespace pixspool::testing
