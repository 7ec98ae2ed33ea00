// Fuzz target of the screen model: the same bytes fed at once, one at a time and in random
// pieces leave the same screen, and the cursor always stays on the screen; plain text with
// line controls gives the screen a plain VT100 reference gives.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "terminal/screen_model.h"

namespace {

using pixspool::terminal::kScreenColumns;
using pixspool::terminal::kScreenRows;
using pixspool::terminal::ScreenModel;

// The VT100's text, CR, LF, BS and HT on a 24 x 80 screen: a text byte at the last column
// leaves the cursor there and wraps with the next one; LF on the last row scrolls.
class ReferenceTerminal {
 public:
  ReferenceTerminal() { std::memset(cells_, ' ', sizeof cells_); }
  void Put(uint8_t ch) {
    switch (ch) {
      case '\r':
        column_ = 1;
        wrap_ = false;
        break;
      case '\n':
        LineFeed();
        break;
      case '\b':
        if (column_ > 1) --column_;
        wrap_ = false;
        break;
      case '\t':
        column_ = std::min(kScreenColumns, column_ + 8 - (column_ - 1) % 8);
        wrap_ = false;
        break;
      default:
        if (wrap_) {
          column_ = 1;
          LineFeed();
        }
        cells_[row_ - 1][column_ - 1] = ch;
        if (column_ < kScreenColumns)
          ++column_;
        else
          wrap_ = true;
    }
  }
  uint8_t Char(int row, int column) const { return cells_[row - 1][column - 1]; }
  int row_ = 1, column_ = 1;
  bool wrap_ = false;

 private:
  void LineFeed() {
    wrap_ = false;
    if (row_ < kScreenRows) {
      ++row_;
      return;
    }
    std::memmove(cells_[0], cells_[1], sizeof cells_[0] * (kScreenRows - 1));
    std::memset(cells_[kScreenRows - 1], ' ', kScreenColumns);
  }
  uint8_t cells_[kScreenRows][kScreenColumns];
};

// Plain text and the line controls, one for each input byte.
uint8_t PlainByte(uint8_t byte) {
  constexpr char kControls[] = "\r\n\b\t";
  return byte < 16 ? static_cast<uint8_t>(kControls[byte % 4])
                   : static_cast<uint8_t>(0x20 + byte % 95);
}

void CheckPlainText(const char* bytes, size_t count) {
  static ScreenModel screen;
  screen = ScreenModel();
  ReferenceTerminal reference;
  std::string plain;
  for (size_t i = 0; i < count; ++i) {
    plain.push_back(static_cast<char>(PlainByte(static_cast<uint8_t>(bytes[i]))));
    reference.Put(static_cast<uint8_t>(plain.back()));
  }
  screen.Feed(plain.data(), plain.size());
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      FUZZ_CHECK(screen.Char(row, column) == reference.Char(row, column), "plain text's cells");
      FUZZ_CHECK(screen.Attr(row, column) == pixspool::terminal::AttrNormal, "plain text is plain");
    }
  FUZZ_CHECK(screen.CursorRow() == reference.row_ && screen.CursorColumn() == reference.column_,
             "plain text's cursor");
  FUZZ_CHECK(screen.WrapPending() == reference.wrap_, "plain text's pending wrap");
}

void CheckSame(const ScreenModel& want, const ScreenModel& got, const char* feed) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (want.Char(row, column) != got.Char(row, column) ||
          want.Attr(row, column) != got.Attr(row, column)) {
        std::fprintf(stderr, "%s: cell %d,%d differs\n", feed, row, column);
        FUZZ_CHECK(false, "a split feed leaves other cells");
      }
    }
    FUZZ_CHECK(want.SizeOf(row) == got.SizeOf(row), feed);
  }
  FUZZ_CHECK(want.CursorRow() == got.CursorRow(), feed);
  FUZZ_CHECK(want.CursorColumn() == got.CursorColumn(), feed);
  FUZZ_CHECK(want.WrapPending() == got.WrapPending(), feed);
  FUZZ_CHECK(want.CursorVisible() == got.CursorVisible(), feed);
  FUZZ_CHECK(want.LineDrawingSet() == got.LineDrawingSet(), feed);
  FUZZ_CHECK(want.Rendition() == got.Rendition(), feed);
}

void CheckBounds(const ScreenModel& screen) {
  FUZZ_CHECK(screen.CursorRow() >= 1 && screen.CursorRow() <= kScreenRows, "cursor row on screen");
  FUZZ_CHECK(screen.CursorColumn() >= 1 && screen.CursorColumn() <= kScreenColumns,
             "cursor column on screen");
  FUZZ_CHECK(!screen.WrapPending() || screen.CursorColumn() == kScreenColumns,
             "a wrap is pending only at the last column");
}

}  // namespace

// The first byte seeds the piece lengths; the rest is what is written to the terminal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t state = 0x9E3779B9u ^ (data[0] * 0x01000193u);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;

  static ScreenModel whole, single, pieces;
  whole = ScreenModel();
  single = ScreenModel();
  pieces = ScreenModel();
  whole.Feed(bytes, count);
  CheckBounds(whole);

  for (size_t i = 0; i < count; ++i) {
    single.Feed(bytes + i, 1);
    CheckBounds(single);
  }
  CheckSame(whole, single, "one byte at a time");

  for (size_t at = 0; at < count;) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    size_t piece = state % 9;  // empty pieces too
    if (piece > count - at) piece = count - at;
    pieces.Feed(bytes + at, piece);
    at += piece;
  }
  CheckSame(whole, pieces, "random pieces");

  CheckPlainText(bytes, count);
  return 0;
}
