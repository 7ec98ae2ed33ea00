// The page stream: exact bytes of small pages, pages decoded back dot for dot on every printer,
// packed rows, blank bands, clipping to the line, a failed write.
#include "printer_language/page_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "pixprint/stream_decoder.h"
#include "support/status_answer.h"

namespace pixspool::testing {
namespace {

// A Letter page's form length: 66 lines at 6 an inch; Epson 11 lines of 216/216 inch.
constexpr int kLetterPoints = 792;
const std::string kDecLetter = "\x1b[66t";
// Spacing 216 times 11 lines is 2376/216 = 11 inches. The literals are kept apart because the hex
// escape \x1b would swallow a following 3, C or 2.
const std::string kEpsonLetter = "\x1b" "3" "\xd8" "\x1b" "C" "\x0b" "\x1b" "2";
// ESC @, ESC P: the Epson stream's start.
const std::string kEpsonStart = "\x1b@\x1bP";

// Copies by range, because Epson counts and blank columns put NUL bytes into the stream.
std::string Text(const printer_language::MemorySink& sink) {
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

// Rows of one column: a string is a row, a number that many blank rows.
struct RowEntry {
  // Both constructors are implicit so that a braced list can mix strings and numbers. A null row
  // marks an entry as a count of blank rows.
  RowEntry(const char* row) : row(row) {}  // NOLINT: a table entry
  RowEntry(int blank) : blank(blank) {}    // NOLINT: a table entry
  const char* row = nullptr;
  int blank = 0;
};
// Expands the entries in order: {"#", 7 + 20, "#"} becomes 1 + 27 + 1 = 29 rows. Blank rows are
// one dot wide, so the strings given must be one column too, as OnePage takes the page's width
// from the first row.
std::vector<std::string> Rows(std::initializer_list<RowEntry> entries) {
  std::vector<std::string> rows;
  for (const RowEntry& entry : entries) {
    if (entry.row != nullptr) rows.emplace_back(entry.row);
    for (int i = 0; i < entry.blank; ++i) rows.emplace_back(".");
  }
  return rows;
}

// Writes `rows` (strings of '#' and '.') as one page.
std::string OnePage(printer_language::PagePrinter printer, int left,
                    const std::vector<std::string>& rows) {
  printer_language::MemorySink sink;
  printer_language::PageStream page(sink, printer);
  EXPECT_EQ(page.BeginStream(), 0);
  // The first row sets the width for the whole page, so the others must have the same length:
  // AddRow gets a bare pointer and no size.
  EXPECT_EQ(page.BeginPage(static_cast<int>(rows.empty() ? 0 : rows[0].size()), left, kLetterPoints), 0);
  for (const std::string& row : rows) {
    std::vector<uint8_t> dots(row.size());
    for (size_t x = 0; x < row.size(); ++x) dots[x] = row[x] == '#';
    EXPECT_EQ(page.AddRow(dots.data()), 0);
  }
  // The page is still open here; EndStream has to finish its last band and write the form feed by
  // itself.
  EXPECT_EQ(page.EndStream(), 0);
  return Text(sink);
}

TEST(PageStreamTest, SmallPagesByteForByte) {
  const std::string blank6(6, '.');
  struct Case {
    const char* what;
    printer_language::PagePrinter printer;
    int left;
    std::vector<std::string> rows;
    std::string stream;
  } cases[] = {
      {"a band of two columns, margin in the line",
       printer_language::PagePrinter::kLa50,
       2,
       {"#..#", "....", "....", "....", "....", "...#"},
       kDecLetter + "\x1bPq??@??`-\x1b\\\f"},
      {"a part band is completed blank; the LA100 names its grid",
       printer_language::PagePrinter::kLa100,
       0,
       {"#", "#"},
       kDecLetter + "\x1bP4qB-\x1b\\\f"},
      {"blank bands before a mark are written, after it dropped",
       printer_language::PagePrinter::kLa50,
       0,
       {"..", "..", "..", "..", "..", "..", ".#", "..", "..", "..", "..", "..", "..", ".."},
       kDecLetter + "\x1bPq-?@-\x1b\\\f"},
      {"trailing blank columns left out; runs encoded",
       printer_language::PagePrinter::kLa50,
       3,
       {"####..", "......", "......", "......", "......", "......"},
       kDecLetter + "\x1bPq!3?!4@-\x1b\\\f"},
      {"an empty page is a form feed",
       printer_language::PagePrinter::kLa50,
       0,
       {blank6, blank6},
       kDecLetter + "\x1bPq\x1b\\\f"},
      {"Epson: a pass of eight rows, its part completed blank, CR, FF",
       printer_language::PagePrinter::kEpson,
       1,
       {"#.", "..", "..", "..", "..", ".#"},
       kEpsonStart + kEpsonLetter + std::string("\x1bL\x03\x00", 4) +
           std::string("\x00\x80\x04", 3) + "\r\f"},
      {"Epson: blank rows before a pass fed, the pass begun at its first dot",
       printer_language::PagePrinter::kEpson,
       0,
       {".", ".", "#"},
       kEpsonStart + kEpsonLetter + "\x1bJ\x06" + std::string("\x1bL\x01\x00\x80", 5) + "\r\f"},
      {"Epson: whole pica characters of blank columns spaced over",
       printer_language::PagePrinter::kEpson,
       1,
       {std::string(24, '.') + "#"},
       kEpsonStart + kEpsonLetter + "  " + std::string("\x1bL\x02\x00\x00\x80", 6) + "\r\f"},
      {"Epson: a pass, 20 blank rows, a pass", printer_language::PagePrinter::kEpson, 0,
       Rows({"#", 7 + 20, "#"}),
       kEpsonStart + kEpsonLetter + std::string("\x1bL\x01\x00\x80\r", 6) + "\x1bJ\x54" +
           std::string("\x1bL\x01\x00\x80\r", 6) + "\f"},
      {"Epson: a feed past 255/216 inch in two", printer_language::PagePrinter::kEpson, 0,
       Rows({"#", 7 + 100, "#"}),
       kEpsonStart + kEpsonLetter + std::string("\x1bL\x01\x00\x80\r", 6) + "\x1bJ\xff\x1bJ\x45" +
           std::string("\x1bL\x01\x00\x80\r", 6) + "\f"},
  };
  // Epson rows are 3/216 inch apart. Two blank rows feed 6. A pass leaves the paper at its own
  // top, so the next mark, 28 rows below, needs 28 * 3 = 84 = 0x54, and one 108 rows below needs
  // 324 = 255 + 69, two feeds as ESC J takes one byte. Columns are 1/120 inch and a pica character
  // is 12 of them, so a margin of 1 and 24 blank columns become two spaces and one blank column
  // before the dot.
  for (const Case& c : cases) EXPECT_EQ(OnePage(c.printer, c.left, c.rows), c.stream) << c.what;
}

TEST(PageStreamTest, EachPageSetsItsFormLength) {
  // A4 on the LA50: 70 lines of 1/6 inch but for every sixth or so page, 71, so that the stack
  // keeps to 11.69 inches a page.
  printer_language::MemorySink sink;
  printer_language::PageStream page(sink, printer_language::PagePrinter::kLa50);
  const uint8_t mark[] = {1};
  ASSERT_EQ(page.BeginStream(), 0);
  for (int n = 0; n < 4; ++n) {
    // The caller gives just the height; the stream counts its own pages to choose the length. If
    // the count began anew with each page, the third would get 70 lines instead of 71.
    ASSERT_EQ(page.BeginPage(
                  1, 0, printer_language::PaperSizeOf(printer_language::Paper::kA4).height_points),
              0);
    ASSERT_EQ(page.AddRow(mark), 0);
    ASSERT_EQ(page.EndPage(), 0);
  }
  const std::string one = "\x1bPq@-\x1b\\\f";
  EXPECT_EQ(Text(sink), "\x1b[70t" + one + "\x1b[70t" + one + "\x1b[71t" + one + "\x1b[70t" + one);
}

TEST(PageStreamTest, PagesDecodeBackDotForDot) {
  // Random dots, with blank rows alone and in runs (where Epson passes begin anew), blank
  // columns at the left (spaced over) and the page's first dot `left` into the line.
  std::mt19937 random(18);
  // A left of 5 is less than an Epson character of 12 columns; 131 is ten whole characters and 11
  // columns more, so both the spaces and the remainder are exercised.
  for (const auto& [printer, left] : {std::pair{printer_language::PagePrinter::kLa50, 5},
                                      std::pair{printer_language::PagePrinter::kLa50, 131},
                                      std::pair{printer_language::PagePrinter::kLa100, 5},
                                      std::pair{printer_language::PagePrinter::kLa100, 131},
                                      std::pair{printer_language::PagePrinter::kEpson, 5},
                                      std::pair{printer_language::PagePrinter::kEpson, 131}}) {
    const int width = printer_language::LineDots(printer) - left, height = 80;
    std::vector<uint8_t> dots(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < dots.size(); ++i) {
      const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
      // Every ninth row is blank on its own. Rows 20 to 36 are a run of 17, longer than an
      // eight-row pass. Below row 50 the blank left part widens by one column a row, so the first
      // dot moves across character boundaries.
      const bool blank = y % 9 == 4 || (y >= 20 && y < 37) || (y > 50 && x < 40 + y);
      dots[i] = !blank && random() % 3 == 0;
    }
    printer_language::MemorySink sink;
    printer_language::PageStream page(sink, printer);
    ASSERT_EQ(page.BeginStream(), 0);
    ASSERT_EQ(page.BeginPage(width, left, kLetterPoints), 0);
    for (int y = 0; y < height; ++y) ASSERT_EQ(page.AddRow(&dots[static_cast<size_t>(y) * width]), 0);
    ASSERT_EQ(page.EndStream(), 0);
    std::vector<uint8_t> stream = sink.Bytes();
    // The form feed is checked and then taken off, so the decoder gets the graphics alone.
    ASSERT_EQ(stream.back(), 0x0C) << "a page ends with a form feed";
    stream.pop_back();
    pixprint::DotPage decoded;
    std::string error;
    const bool ok = printer == printer_language::PagePrinter::kEpson
                        ? pixspool::testing::Answer(pixprint::DecodeEpson(stream.data(), stream.size(), decoded), error)
                        : pixspool::testing::Answer(pixprint::DecodeSixel(stream.data(), stream.size(), decoded), error);
    ASSERT_TRUE(ok) << error;
    // One column or row may be missing from the decoded page, since blanks at the right and the
    // bottom need not be in the stream.
    ASSERT_GE(decoded.width, left + width - 1);
    ASSERT_GE(decoded.height, height - 1);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        // The bounds come first because they guard the index into dots. Anything printed in the
        // margin or past the right edge counts as wrong too.
        const bool expected = x >= left && x < left + width && dots[static_cast<size_t>(y) * width + x - left];
        wrong += decoded.At(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0) << "printer " << static_cast<int>(printer) << ", left " << left;
  }
}

TEST(PageStreamTest, PackedRowsPrintAsTheirDots) {
  const uint8_t packed[] = {0xA5, 0xF0};
  const uint8_t inverted[] = {0x5A, 0x0F};
  std::vector<uint8_t> dots(12);
  // Packed rows hold the leftmost dot in the highest bit: dot 0 is bit 7 of the first byte, dot 8
  // is bit 7 of the second.
  for (int x = 0; x < 12; ++x) dots[x] = (packed[x / 8] >> (7 - x % 8)) & 1;
  auto stream = [&](int form) {
    printer_language::MemorySink sink;
    printer_language::PageStream page(sink, printer_language::PagePrinter::kLa50);
    page.BeginPage(12, 0, kLetterPoints);
    for (int r = 0; r < 6; ++r) {
      if (form == 0) page.AddRow(dots.data());
      // The flag names the bit value that prints: true for ones, false for zeros. The second array
      // is the complement of the first, so both describe the same dots.
      if (form == 1) page.AddPackedRow(packed, true);
      if (form == 2) page.AddPackedRow(inverted, false);
    }
    page.EndPage();
    return Text(sink);
  };
  EXPECT_EQ(stream(1), stream(0));
  EXPECT_EQ(stream(2), stream(0)) << "the padding bits past the width stay blank";
  // 0xA5 and the upper half of 0xF0 are the dots 1010 0101 1111. All six rows are alike, so a
  // column is either full, '~', or empty, '?', and the last five form the run "!5~".
  EXPECT_EQ(stream(0), kDecLetter + "\x1bPq~?~??~?!5~-\x1b\\\f");
}

TEST(PageStreamTest, PackedRowsFromAnyFirstBitAsTheirDots) {
  // Rows cut at a raster's left margin: every first bit and width, both polarities, against the
  // same dots one a byte. Each row is its own allocation of exactly its bytes, so a read past
  // its end shows under the sanitizers.
  std::mt19937 random(8);
  // First bits from 0 to 15 cover starts in the first byte and in the second; the widths lie on
  // either side of byte boundaries, with 63 and 1000 for longer rows.
  for (int first = 0; first < 16; ++first)
    for (int width : {1, 7, 8, 9, 15, 16, 17, 63, 1000}) {
      std::vector<uint8_t> dots(static_cast<size_t>(width) * 6);
      for (auto& dot : dots) dot = random() % 2;
      auto stream = [&](int form) {
        printer_language::MemorySink sink;
        printer_language::PageStream page(sink, printer_language::PagePrinter::kLa50);
        page.BeginPage(width, 0, kLetterPoints);
        for (int r = 0; r < 6; ++r) {
          const uint8_t* row = &dots[static_cast<size_t>(r) * width];
          if (form == 0) {
            page.AddRow(row);
            continue;
          }
          // Begins with a row that is all white in the chosen polarity: zeros if ones print, ones
          // if zeros print. The bits before the first dot and after the last keep that value. The
          // size is rounded up to whole bytes: first bit 15 and width 1000 need 1015 bits, 127
          // bytes.
          std::vector<uint8_t> packed((first + width + 7) / 8, form == 1 ? 0x00 : 0xFF);
          // Flipping a white bit gives a printing one in either polarity, so one loop serves both
          // forms.
          for (int x = 0; x < width; ++x)
            if (row[x] != 0) packed[(first + x) / 8] ^= static_cast<uint8_t>(0x80 >> ((first + x) % 8));
          std::vector<uint8_t> exact(packed);  // its own allocation, exactly the row's bytes
          page.AddPackedRow(exact.data(), form == 1, first);
        }
        page.EndPage();
        return Text(sink);
      };
      const std::string expected = stream(0);
      EXPECT_EQ(stream(1), expected) << "first bit " << first << ", width " << width;
      EXPECT_EQ(stream(2), expected) << "white is one; first bit " << first << ", width " << width;
    }
}

TEST(PageStreamTest, BlankRowsAndPagesInOrder) {
  printer_language::MemorySink sink;
  printer_language::PageStream page(sink, printer_language::PagePrinter::kLa50);
  const uint8_t mark[] = {1};
  page.BeginStream();
  page.BeginPage(1, 0, kLetterPoints);
  // Seven blank rows are one whole band and the first row of the next, so the mark lands on that
  // band's second row: 63 + 2 = 65, 'A', after a bare "-".
  page.AddBlankRows(7);
  page.AddRow(mark);
  EXPECT_TRUE(page.PageOpen());
  page.EndPage();
  EXPECT_FALSE(page.PageOpen());
  page.BeginPage(1, 0, kLetterPoints);
  page.AddRow(mark);
  // The second page is left open on purpose; its band, terminator and form feed must come from
  // EndStream.
  page.EndStream();
  EXPECT_EQ(Text(sink), kDecLetter + "\x1bPq-A-\x1b\\\f" + kDecLetter + "\x1bPq@-\x1b\\\f");
}

TEST(PageStreamTest, RowsClippedToThePrinterLine) {
  for (printer_language::PagePrinter printer :
       {printer_language::PagePrinter::kLa50, printer_language::PagePrinter::kLa100,
        printer_language::PagePrinter::kEpson}) {
    printer_language::MemorySink sink;
    printer_language::PageStream page(sink, printer);
    page.BeginPage(5000, 10, kLetterPoints);
    // The left offset comes out of the printer's line: on Epson 960 - 10 leaves 950 columns,
    // however wide the page asked to be.
    EXPECT_EQ(page.Width(), printer_language::LineDots(printer) - 10);
    // Rows keep the full 5000 dots the page was begun with; the columns past the clipped width
    // must not reach the stream.
    std::vector<uint8_t> dots(5000, 1);
    for (int r = 0; r < 6; ++r) page.AddRow(dots.data());
    page.EndPage();
    const std::string introducer =
        printer == printer_language::PagePrinter::kLa100 ? "\x1bP4q" : "\x1bPq";
    const std::string expected_line =
        "!10?!" + std::to_string(printer_language::LineDots(printer) - 10) + "~-";
    // For Epson the size is enough: 8 bytes of form length, ESC L with two count bytes, 960
    // columns, a carriage return and a form feed. The margin of 10 is less than a 12-column
    // character, so it is sent as blank columns. BeginStream was not called, hence no start
    // sequence.
    if (printer != printer_language::PagePrinter::kEpson)
      EXPECT_EQ(Text(sink), kDecLetter + introducer + expected_line + "\x1b\\\f");
    else EXPECT_EQ(sink.Bytes().size(), kEpsonLetter.size() + 4u + 960u + 1u + 1u);
  }
}

// Fails on each write and holds nothing back, so an error appears in the very call that writes.
class FailingSink final : public printer_language::ByteSink {
 public:
  platform::Status Write(const uint8_t*, size_t) override { return platform::Status::FromErrno(ENOSPC); }
};

TEST(PageStreamTest, AFailedWriteIsReturned) {
  FailingSink sink;
  printer_language::PageStream sixel(sink, printer_language::PagePrinter::kLa50);
  EXPECT_EQ(sixel.BeginPage(1, 0, kLetterPoints), ENOSPC);
  const uint8_t mark[] = {1};
  // Rows are gathered until the band has six, so the failure comes with the sixth row and not
  // before.
  for (int r = 0; r < 5; ++r) EXPECT_EQ(sixel.AddRow(mark), 0) << "nothing written inside a band";
  EXPECT_EQ(sixel.AddRow(mark), ENOSPC);
  printer_language::PageStream epson(sink, printer_language::PagePrinter::kEpson);
  EXPECT_EQ(epson.BeginStream(), ENOSPC);
  // Its result is left aside; the page gets no rows, so the form feed is what EndPage has to write
  // and what fails.
  epson.BeginPage(1, 0, kLetterPoints);
  EXPECT_EQ(epson.EndPage(), ENOSPC) << "the form feed";
}

}  // namespace
}  // namespace pixspool::testing
