// Text streams drawn in the dot font: the DEC and Epson text commands pixprint writes, the
// characters of their sets, the pages their form feeds end.
#include "pixprint/render_text.h"

#include <algorithm>

#include "picture/dot_font.h"
#include "printer_language/text_charset.h"

namespace pixspool::pixprint {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kDefaultFormLines = 66;  // 11 inches at 6 lines an inch, the power-on form

bool IsDec(printer_language::PagePrinter printer) {
  return printer != printer_language::PagePrinter::kEpson;
}

// A glyph for a character the font lacks: a solid block.
constexpr uint8_t kBlock[picture::kDotFontHeight] = {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};

const uint8_t* GlyphOf(char32_t ch) {
  if (const uint8_t* glyph = picture::DotFontGlyph(ch)) return glyph;
  if (const char32_t plain = printer_language::AsciiStandIn(ch); plain != 0)
    if (const uint8_t* glyph = picture::DotFontGlyph(plain)) return glyph;
  return kBlock;
}

}  // namespace

// The length is tested before the bytes are read, so a shorter beginning is not taken for text.
bool IsTextStream(printer_language::PagePrinter printer, const uint8_t* bytes, size_t count) {
  if (IsDec(printer)) return count >= 2 && bytes[0] == kEsc && bytes[1] == 'c';
  return count >= 4 && bytes[0] == kEsc && bytes[1] == '@' && bytes[2] == kEsc && bytes[3] == 'R';
}

TextDecoder::TextDecoder(printer_language::PagePrinter printer, StreamDecoder::PageDone page_done)
    : printer_(printer), page_done_(std::move(page_done)) {
  Reset();
}

// Restores the settings only: the head's place and the dots already drawn on the page stay.
void TextDecoder::Reset() {
  pitch_tenths_ = 100;
  spacing216_ = 36;
  // Uses the spacing just set, so the order matters: 36 / 3 is 12 rows a line, and 66 lines make
  // 792 rows.
  form_rows_ = kDefaultFormLines * LineRows();
  set_ = printer_language::kAsciiSet;
  bold_ = underline_ = false;
}

// A failure is kept: decoding stops at the byte that caused it, and later calls return it without
// reading more.
platform::Status TextDecoder::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count && failure_.Ok(); ++i) Byte(bytes[i]);
  return failure_;
}

// A stream that ends right after a form feed has an unmarked page with the head at its origin, so
// no blank page follows.
platform::Status TextDecoder::Finish() {
  if (failure_.Ok() && (page_marked_ || y_ > 0 || x_thousandths_ > 0)) EndPage();
  return failure_;
}

// Stretches the canvas to the full line and form before handing it on, so that a sparse or blank
// page keeps its size. The column is left alone; a form feed clears it itself.
bool TextDecoder::EndPage() {
  canvas_.Reach(printer_language::LineDots(printer_) - 1, std::max(form_rows_, 1) - 1);
  if (platform::Status done = page_done_(canvas_); !done.Ok()) {
    failure_ = std::move(done);
    return false;
  }
  canvas_.Clear();
  page_marked_ = false;
  y_ = 0;
  return true;
}

// Moves the paper, ending the page once the form is full. On a 792-row form, 12 rows from row 785
// leave the head at row 5 of the next page. One feed ends at most one page, however far it goes.
bool TextDecoder::LineFeed(int rows) {
  page_marked_ = true;
  y_ += rows;
  // Past the form's end the paper is on the next page.
  if (y_ < form_rows_) return true;
  const int over = y_ - form_rows_;
  if (!EndPage()) return false;
  y_ = std::min(over, form_rows_ - 1);
  return true;
}

void TextDecoder::Draw(char32_t ch) {
  const int across = printer_language::PrinterGrid(printer_).across;
  // One cell: across * 10 / pitch_tenths dots, in thousandths of a dot.
  const int64_t cell = int64_t{across} * 10000 / pitch_tenths_;
  // The head moves on even for a blank or for a character clipped away, so the drawing below uses
  // the old column.
  const int64_t left = x_thousandths_;
  x_thousandths_ += cell;
  page_marked_ = true;
  // Places the glyph within the line: with 12 rows a line it starts 2 rows down, and the underline
  // falls on row 9.
  const int top = y_ + (LineRows() - 9) / 2 + 1;
  const int line_end = printer_language::LineDots(printer_);
  // Dots beyond the line or the form are dropped, not wrapped. Reach comes first, to extend the
  // canvas over the dot being set.
  auto dot = [&](int64_t x, int y) {
    if (x >= 0 && x < line_end && y >= 0 && y < form_rows_ && canvas_.Fits(x, y)) {
      canvas_.Reach(x, y);
      canvas_.Set(static_cast<int>(x), y);
    }
  };
  if (ch != ' ') {
    const uint8_t* rows = GlyphOf(ch);
    // The font's six columns (five and the gap) spread over the cell.
    for (int col = 0; col < picture::kDotFontWidth; ++col) {
      // Both edges are computed from the cell's start, so rounding does not build up: in a 12-dot
      // cell at column 0, font column 1 covers dots 2 and 3.
      const int64_t from = (left + cell * col / 6) / 1000, to = (left + cell * (col + 1) / 6) / 1000;
      for (int row = 0; row < picture::kDotFontHeight; ++row) {
        if (!(rows[row] & (0x10 >> col))) continue;
        // A font column narrower than a dot still prints one, so that strokes do not vanish at
        // condensed pitches.
        for (int64_t x = from; x < std::max(to, from + 1); ++x) {
          dot(x, top + row);
          if (bold_) dot(x + 1, top + row);
        }
      }
    }
  }
  // Runs the whole cell, gap and blanks included, so that underlined neighbours join.
  if (underline_)
    for (int64_t x = left / 1000; x < (left + cell) / 1000; ++x)
      dot(x, top + picture::kDotFontHeight);
}

void TextDecoder::Control(uint8_t final_byte) {
  // A missing parameter counts as 0, which selects the default pitch or spacing below.
  const int p = parameter_count_ > 0 ? parameters_[0] : 0;
  switch (final_byte) {
    case 'w':  // DECSHORP
      pitch_tenths_ = p == 2 ? 120 : p == 3 ? 132 : p == 4 ? 165 : p == 5 ? 50 : p == 6 ? 60 : 100;
      break;
    case 'z':  // DECVERP
      spacing216_ = p == 2 ? 27 : p == 3 ? 18 : 36;
      break;
    case 't':  // DECSLPP, in lines at the spacing in force
      // Fixed in rows at once: 66 lines at spacing 27 make 594 rows, and a later change of spacing
      // does not alter them.
      if (p > 0) form_rows_ = std::min(p, 1000) * spacing216_ / 3;
      break;
    case 'm':  // SGR
      // Parameters apply in order, so "0;1" clears both attributes and then sets bold. With none
      // given, the single pass reads 0 and clears both.
      for (int i = 0; i < std::max(parameter_count_, 1); ++i) {
        const int v = parameter_count_ > 0 ? parameters_[i] : 0;
        if (v == 0) bold_ = underline_ = false;
        else if (v == 1) bold_ = true;
        else if (v == 4) underline_ = true;
        else if (v == 22) bold_ = false;
        else if (v == 24) underline_ = false;
      }
      break;
    default:
      break;
  }
}

bool TextDecoder::Escape(uint8_t b) {
  // The default for commands complete in one byte; those that need more set another state below.
  state_ = State::kText;
  if (IsDec(printer_)) {
    if (b == 'c') Reset();
    else if (b == '[') {
      state_ = State::kControl;
      parameter_count_ = 0;
      // Only the first slot is cleared here; each later one is cleared when its semicolon opens
      // it.
      parameters_[0] = 0;
    } else if (b == '(' || b == ')' || b == '*' || b == '+') {
      state_ = State::kDesignate;
      // All four designators take their set byte, so that it is not printed, but only '(' changes
      // the set in use.
      command_ = b;
    }
    return true;
  }
  switch (b) {
    case '@': Reset(); break;
    case 'P': pitch_tenths_ = 100; break;
    case 'M': pitch_tenths_ = 120; break;
    case '2': spacing216_ = 36; break;
    case '0': spacing216_ = 27; break;
    case 'E': bold_ = true; break;
    case 'F': bold_ = false; break;
    default:
      // ESC R n, ESC C n, ESC - n, ESC J n and the rest: one byte follows.
      state_ = State::kArgument;
      command_ = b;
      break;
  }
  return true;
}

// One step of the state machine, which lets a command be split between two Feed calls. False only
// when handing on a page failed.
bool TextDecoder::Byte(uint8_t b) {
  switch (state_) {
    case State::kEscape:
      return Escape(b);
    case State::kControl:
      if (b >= '0' && b <= '9') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        int& v = parameters_[parameter_count_ - 1];
        // The cap keeps a long run of digits from overflowing.
        v = std::min(v * 10 + (b - '0'), 99999);
      } else if (b == ';') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        // Keeps within the eight slots: further semicolons open no new one.
        if (parameter_count_ < 8) parameters_[parameter_count_++] = 0;
      } else if (b >= 0x40 && b <= 0x7E) {
        Control(b);
        state_ = State::kText;
      } else if (b < 0x20 || b > 0x7E) {
        state_ = State::kText;
      }
      return true;
    case State::kDesignate:
      state_ = State::kText;
      if (command_ == '(') {
        uint8_t set = printer_language::kAsciiSet;
        set_ =
            printer_language::SetOfSelection(printer_, b, set) ? set : printer_language::kAsciiSet;
      }
      return true;
    case State::kArgument:
      state_ = State::kText;
      if (command_ == 'R') {
        uint8_t set = printer_language::kAsciiSet;
        set_ =
            printer_language::SetOfSelection(printer_, b, set) ? set : printer_language::kAsciiSet;
      } else if (command_ == 'C') {
        // A zero count means that the length follows in inches, in one more byte.
        if (b == 0) state_ = State::kInches;
        else form_rows_ = b * spacing216_ / 3;
      } else if (command_ == '3') {
        if (b > 0) spacing216_ = b;
      } else if (command_ == '-') {
        underline_ = b == 1 || b == '1';
      } else if (command_ == 'J') {
        // Converts 1/216 inch to 1/72 inch rows, to the nearest: 4 gives 1 row, 5 gives 2.
        return LineFeed((b + 1) / 3);
      }
      return true;
    case State::kInches:
      state_ = State::kText;
      if (b > 0) form_rows_ = b * 72;
      return true;
    case State::kText:
      break;
  }
  const int across = printer_language::PrinterGrid(printer_).across;
  switch (b) {
    case kEsc:
      state_ = State::kEscape;
      return true;
    case '\r':
      x_thousandths_ = 0;
      return true;
    // Keeps the column; only a carriage return or a form feed takes the head back to the left
    // edge.
    case '\n':
      return LineFeed(LineRows());
    case 0x0C:
      x_thousandths_ = 0;
      return EndPage();
    case '\b':
      // Steps back one cell at the pitch now in force, stopping at the left edge.
      x_thousandths_ = std::max<int64_t>(x_thousandths_ - int64_t{across} * 10000 / pitch_tenths_, 0);
      return true;
    case 0x0F:  // Epson SI: condensed
      if (!IsDec(printer_)) pitch_tenths_ = 170;
      return true;
    case 0x12:  // Epson DC2: condensed ends
      if (!IsDec(printer_)) pitch_tenths_ = 100;
      return true;
    default:
      break;
  }
  if ((b >= 0x20 && b <= 0x7E) || b >= 0xA0) {
    const char32_t ch = printer_language::PrintedChar(printer_, set_, b);
    // A code without a character in the set still takes up a cell, drawn through GlyphOf's
    // fallbacks.
    Draw(ch != 0 ? ch : U'\uFFFD');
  }
  return true;
}

}  // namespace pixspool::pixprint
