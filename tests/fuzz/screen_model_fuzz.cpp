// Fuzz target of the screen model: the same bytes fed at once, one at a time and in random
// pieces leave the same screen, and the cursor always stays on the screen.
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/screen_model.h"

namespace {

using pixspool::platform::kScreenColumns;
using pixspool::platform::kScreenRows;
using pixspool::platform::ScreenModel;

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
  return 0;
}
