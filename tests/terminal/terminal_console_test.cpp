// The terminal console: cell writes and the screen model under what is written to standard
// output, the drawing of changed cells on the terminal, and the keys taken from the raw queue.
#include "terminal/terminal_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"
#include "terminal/screen_model.h"

namespace pixspool::testing {
namespace {

using terminal::TerminalConsole;

// Writes a run of cells through the console. The longer string sets the count and the shorter is
// padded, characters with blanks and attributes with 14, so a test can pass "" for the half its
// mode ignores: in these tests mode 0 writes both, 1 attributes only and 2 characters only. Row
// and column are cut to eight bits and start at 1.
void Cells(terminal::TerminalConsole& console, uint16_t mode, int row, int column,
           const std::string& chars, const std::string& attrs) {
  size_t count = std::max(chars.size(), attrs.size());
  std::string c = chars, a = attrs;
  c.resize(count, ' ');
  a.resize(count, 14);
  console.WriteCells(mode, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                     static_cast<uint16_t>(count), reinterpret_cast<const uint8_t*>(c.data()),
                     reinterpret_cast<const uint8_t*>(a.data()));
}

// ---- Cells and the model under standard output ----

TEST(ConsoleCellsTest, ClearBlanksEveryCellWithTheNormalAttribute) {
  ScriptedKeyboard keyboard;
  terminal::TerminalConsole console(keyboard, nullptr, false, false);
  // Every cell gets both a character and an attribute that differ from the cleared state, so a
  // clear that resets only one of them is caught.
  for (int row = 1; row <= 24; ++row)
    Cells(console, 0, row, 1, std::string(80, '#'), std::string(80, 13));
  // The cursor leaves the home position first; otherwise the final check for row 1, column 1 would
  // prove little.
  console.Write("\x1b[12;40H", 8);
  console.Write("\x1b[H\x1b[2J", 7);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(console.RowText(row), std::string(80, ' ')) << row;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(console.AttrAt(row, c), 14) << row << "," << c;
  }
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST(ConsoleCellsTest, CellWritesAndEchoDrawNothingWithoutATerminal) {
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  terminal::TerminalConsole console(keyboard, &terminal, false, false);
  console.Write("\x1b[3;3Hab", 8);
  EXPECT_EQ(terminal.text, "\x1b[3;3Hab");  // the stream itself is handed on
  Cells(console, 0, 5, 5, "xy", "\x0d\x0d");
  console.CursorOff();
  // The echo lands at the stream's cursor, which the cell write in row 5 has not moved. After "ab"
  // in columns 3 and 4 it fills columns 5 to 11, leaving column 12 blank.
  console.NoteEcho("OUT.EPS", 7);
  EXPECT_EQ(terminal.text, "\x1b[3;3Hab");
  EXPECT_EQ(console.RowText(3).substr(0, 12), "  abOUT.EPS ");
  EXPECT_EQ(console.CharAt(5, 6), 'y');
  EXPECT_EQ(console.AttrAt(5, 6), 13);
  EXPECT_FALSE(console.CursorVisible());
}

TEST(ConsoleCellsTest, WritesOutsideTheScreenAreDropped) {
  ScriptedKeyboard keyboard;
  terminal::TerminalConsole console(keyboard, nullptr, false, false);
  // Row 0, row 25 and column 0 lie just outside the 1-based 24 by 80 screen.
  Cells(console, 0, 0, 1, "a", "\x0d");
  Cells(console, 0, 25, 1, "a", "\x0d");
  Cells(console, 0, 3, 0, "a", "\x0d");
  // Starting at column 78, only "abc" fits. The rest must be cut off, not wrapped, which the loop
  // over the other rows confirms.
  Cells(console, 0, 3, 78, "abcdef", "\x0d\x0d\x0d\x0d\x0d\x0d");
  EXPECT_EQ(console.RowText(3).substr(77), "abc");
  for (int row = 1; row <= 24; ++row)
    if (row != 3) {
      EXPECT_EQ(console.RowText(row), std::string(80, ' ')) << row;
    }
}

// ---- Drawing ----

struct DrawCase {
  const char* name;
  bool utf8;
  // Sets the cursor, rendition and character set that the drawing has to put back afterwards.
  std::string before;  // written to the stream first
  uint16_t mode;
  int row, column;
  std::string chars, attrs;
  std::string drawn;  // what the terminal gets for the cell write
};

TEST(TerminalDrawingTest, ChangedCellsOnlyAndTheStreamPutBack) {
  // The expected bytes move the cursor, reset the rendition, draw the changed cells and restore
  // the stream's state. Attribute 14 draws plain, 12 bold and 13 reverse. With a wrap pending at
  // column 80, a bare cursor move would lose it, so the "b" there is written again. The nine bytes
  // of the UTF-8 name make eight characters, and the ninth cell becomes a reverse blank. The split
  // "?" "?!" literal avoids a trigraph.
  const std::vector<DrawCase> kCases = {
      {"plain text", true, "\x1b[H", 0, 5, 10, "ab", "\x0e\x0e", "\x1b[5;10H\x1b[0mab\x1b[1;1H"},
      {"bold and reverse", true, "\x1b[H", 0, 1, 2, "ab", "\x0c\x0d",
       "\x1b[1;2H\x1b[0;1ma\x1b[0;7mb\x1b[0m\x1b[1;1H"},
      {"attributes only", true, "\x1b[24;1H", 1, 22, 26, "", std::string(3, 13),
       "\x1b[22;26H\x1b[0;7m   \x1b[0m\x1b[24;1H"},
      {"unchanged cells draw nothing", true, "\x1b[H", 0, 5, 10, "  ", "\x0e\x0e", ""},
      {"line drawing in UTF-8", true, "\x1b[H", 0, 6, 1, "\x0d\x12\x0c", "\x0e\x0e\x0e",
       "\x1b[6;1H\x1b[0m┌─┐\x1b[1;1H"},
      {"line drawing through the DEC set", false, "\x1b[H", 0, 6, 1, "\x0dX\x19", "\x0e\x0e\x0e",
       "\x1b[6;1H\x1b[0m\x1b(0l\x1b(BX\x1b(0x\x1b(B\x1b[1;1H"},
      {"code 0 is a blank", false, "\x1b[H", 0, 12, 78, std::string(1, '\0'), "\x0d",
       "\x1b[12;78H\x1b[0;7m \x1b[0m\x1b[1;1H"},
      {"the stream's rendition put back", true, "\x1b[H\x1b[1m", 0, 2, 1, "a", "\x0e",
       "\x1b[2;1H\x1b[0ma\x1b[0m\x1b[1m\x1b[1;1H"},
      {"the stream's character set put back", false, "\x1b[H\x1b(0", 0, 2, 1, "a", "\x0e",
       "\x1b[2;1H\x1b[0m\x1b(Ba\x1b(0\x1b[1;1H"},
      {"a pending wrap is kept", true, "\x1b[3;79Hab", 0, 5, 5, "x", "\x0e",
       "\x1b[5;5H\x1b[0mx\x1b[3;80Hb"},
      {"no move to where the cursor stands", true, "\x1b[2;1H", 0, 2, 1, "a", "\x0e",
       "\x1b[0ma\x1b[2;1H"},
      // A UTF-8 name in a UTF-8 locale: the characters it spells, one cell each.
      {"a UTF-8 name", true, "\x1b[H", 0, 5, 10, "CAF\xC3\xA9.SIX", std::string(9, 13),
       "\x1b[5;10H\x1b[0;7mCAF\xC3\xA9.SIX \x1b[0m\x1b[1;1H"},
      {"beyond the console's characters", true, "\x1b[H", 0, 5, 10, "\xE2\x82\xAC\xF0\x9F\x98\x80!",
       std::string(8, 14),
       "\x1b[5;10H\x1b[0m?"
       "?!\x1b[1;1H"},
      {"no UTF-8: the bytes as they are", true, "\x1b[H", 0, 5, 10, "\xE9\xC3(\xC0\x80",
       std::string(5, 14), "\x1b[5;10H\x1b[0m\xC3\xA9\xC3\x83(\xC3\x80\xC2\x80\x1b[1;1H"},
      {"a UTF-8 name in another locale", false, "\x1b[H", 0, 5, 10, "CAF\xC3\xA9",
       std::string(5, 14), "\x1b[5;10H\x1b[0mCAF\xC3\xA9\x1b[1;1H"},
  };
  for (const DrawCase& c : kCases) {
    ScriptedKeyboard keyboard;
    CapturedStdout terminal;
    terminal::TerminalConsole console(keyboard, &terminal, true, c.utf8);
    console.Write(c.before.data(), c.before.size());
    // Drops the setup bytes, so that only the output of the cell write is compared.
    terminal.text.clear();
    Cells(console, c.mode, c.row, c.column, c.chars, c.attrs);
    EXPECT_EQ(terminal.text, c.drawn) << c.name;
  }
}

TEST(TerminalDrawingTest, AUtf8NameTakesOneCellACharacterAndKeepsItsAttributes) {
  ScriptedKeyboard keyboard;
  terminal::TerminalConsole console(keyboard, nullptr, false, true);
  Cells(console, 0, 8, 35, "x\xC3\xA9y ", "\x0c\x0d\x0d\x0e\x0f");
  EXPECT_EQ(console.RowText(8).substr(34, 5), "x\xE9y  ");
  // Attributes follow the bytes, not the cell positions: the two-byte character uses up both 13s,
  // so "y" in the third cell gets 14. The cell freed at the end is a blank with 15.
  const uint8_t kAttrs[] = {12, 13, 14, 15, 15};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kAttrs[i], console.AttrAt(8, 35 + i)) << i;
  // Characters only: the cells keep their attributes.
  Cells(console, 2, 8, 35,
        "\xC3\xBC"
        "ab",
        "");
  // Four bytes give three characters and one blank; the fifth cell was blank already and lies
  // outside this write.
  EXPECT_EQ(console.RowText(8).substr(34, 5),
            "\xFC"
            "ab  ");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kAttrs[i], console.AttrAt(8, 35 + i)) << i;
}

TEST(TerminalDrawingTest, SkipsOrRewritesUnchangedCellsWhicheverIsShorter) {
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  terminal::TerminalConsole console(keyboard, &terminal, true, true);
  Cells(console, 0, 10, 1, std::string(40, 'a'), std::string(40, 14));
  terminal.text.clear();
  std::string row = std::string(40, 'a');
  // Rewriting the two cells between "B" and "C" costs two bytes, while a cursor move to column 5
  // would cost seven.
  row[1] = 'B';  // a gap of two unchanged cells: rewritten
  row[4] = 'C';
  // Index 30 is column 31. The 25 unchanged cells before it cost more than the eight bytes of a
  // move.
  row[30] = 'D';  // a long gap: the cursor is moved
  Cells(console, 0, 10, 1, row, std::string(40, 14));
  EXPECT_EQ(terminal.text, "\x1b[10;2H\x1b[0mBaaC\x1b[10;31HD\x1b[1;1H");
}

TEST(TerminalDrawingTest, WhatIsDrawnRebuildsTheScreenInATerminalModel) {
  // The drawn bytes, fed to a second model that stands for a terminal with the DEC set, give the
  // same cells and cursor.
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  terminal::TerminalConsole console(keyboard, &terminal, true, false);
  const std::string clear = "\x1b[H\x1b[2J\x1b[3;1Htitle";
  console.Write(clear.data(), clear.size());
  Cells(console, 0, 6, 1, std::string(79, 18), std::string(79, 14));
  Cells(console, 0, 6, 79, "\x0c", "\x0e");
  Cells(console, 2, 8, 7, "1. Resolution", "");
  // Changes the attributes of columns 2 to 31 under text already written, so those characters must
  // be drawn again intact.
  Cells(console, 1, 8, 2, "", std::string(30, 12));
  Cells(console, 0, 8, 4, "-> ", "\x0c\x0c\x0c");
  Cells(console, 2, 22, 7, std::string(20, ' ') + "Percent done =", "");
  Cells(console, 2, 22, 45, " 97.5", "");
  // Continues right after "title" only if each cell write has put the cursor back.
  console.Write("more", 4);
  terminal::ScreenModel seen;
  // The captured text still includes the opening clear, so the second model receives everything
  // from the start.
  seen.Feed(terminal.text.data(), terminal.text.size());
  for (int r = 1; r <= 24; ++r)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(seen.Char(r, col), console.CharAt(r, col)) << r << "," << col;
  EXPECT_EQ(seen.CursorRow(), console.CursorRow());
  EXPECT_EQ(seen.CursorColumn(), console.CursorColumn());
  EXPECT_EQ(console.RowText(3).substr(0, 9), "titlemore");
}

TEST(TerminalDrawingTest, CursorSwitchesReachTheTerminalOnlyWhenDrawing) {
  for (bool draw : {false, true}) {
    ScriptedKeyboard keyboard;
    CapturedStdout terminal;
    terminal::TerminalConsole console(keyboard, &terminal, draw, false);
    console.CursorOff();
    EXPECT_FALSE(console.CursorVisible());
    console.CursorOn();
    // The visible state is tracked with drawing off too; only the escape sequences depend on it.
    EXPECT_TRUE(console.CursorVisible());
    EXPECT_EQ(terminal.text, draw ? "\x1b[?25l\x1b[?25h" : "");
  }
}

// ---- Keys ----

TEST(KeyDecodingTest, TheRawQueueIsTheOneTheKeysComeFrom) {
  ScriptedKeyboard keyboard;
  terminal::TerminalConsole console(keyboard, nullptr, false, false);
  uint8_t ch = 0;
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.TakeKey(ch));
  // One escape sequence and a plain character, to show that taking a key removes a single byte and
  // not the whole sequence.
  keyboard.Push("\x1b[21~z");
  EXPECT_TRUE(console.KeyWaiting());
  ASSERT_TRUE(console.TakeKey(ch));
  EXPECT_EQ(ch, 0x1b);  // raw bytes, not key words
  // Without its ESC the rest is ordinary characters.
  EXPECT_EQ(console.PollKey().ax & 0xFF, '[');
  // PollKey goes on where TakeKey stopped, since both consume the same queue.
  EXPECT_EQ(console.PollKey().ax & 0xFF, '2');
}

}  // namespace
}  // namespace pixspool::testing
