// The terminal console: the screen model under what is written to standard output, the drawing of
// changed cells on the terminal, and the key words decoded from the terminal's key bytes.
#include "terminal/terminal_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/screen_model.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

using platform::KeyPoll;
using platform::TerminalConsole;

void Cells(TerminalConsole& console, uint16_t mode, int row, int column, const std::string& chars,
           const std::string& attrs) {
  size_t count = std::max(chars.size(), attrs.size());
  std::string c = chars, a = attrs;
  c.resize(count, ' ');
  a.resize(count, 14);
  console.WriteCells(mode, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                     static_cast<uint16_t>(count), reinterpret_cast<const uint8_t*>(c.data()),
                     reinterpret_cast<const uint8_t*>(a.data()));
}

// ---- The model under standard output ----

struct StreamCase {
  const char* name;
  std::vector<std::string> writes;  // in order, so sequences can be split between writes
  int row;
  std::string text;  // the row's first characters (the rest blank)
  int cursor_row, cursor_column;
};

TEST(ScreenModelTest, FollowsTheStream) {
  const std::vector<StreamCase> kCases = {
      {"cursor position and text", {"\x1b[5;10Hab"}, 5, "         ab", 5, 12},
      {"home", {"\x1b[7;7H", "\x1b[H", "x"}, 1, "x", 1, 2},
      {"CR LF", {"\x1b[3;5Hx\r\ny"}, 4, "y", 4, 2},
      {"LF keeps the column", {"\x1b[3;5Hx\ny"}, 4, "     y", 4, 7},
      {"backspace", {"\x1b[1;1Habc\b\bX"}, 1, "aXc", 1, 3},
      {"backspace at column 1", {"\x1b[2;1H\b\bq"}, 2, "q", 2, 2},
      {"split sequence", {"\x1b", "[", "7;", "3H", "z"}, 7, "  z", 7, 4},
      {"clamped position", {"\x1b[99;99H"}, 24, "", 24, 80},
      {"rendition leaves the cells", {"\x1b[4;1Hab\x1b[0m\x1b[1;7mc\x1b[mx"}, 4, "abcx", 4, 5},
      {"other sequences pass",
       {"\x1b[6;1H\x1b[3;4r\x1b]0;title\x07\x1bPq#0!5~\x1b\\\x1b[?1049hk"},
       6,
       "k",
       6,
       2},
      {"wrap at column 80", {"\x1b[2;79Habc"}, 3, "c", 3, 2},
      {"no wrap until the next character", {"\x1b[2;79Hab"}, 2, std::string(78, ' ') + "ab", 2, 80},
      {"double height keeps the text",
       {"\x1b[1;14H\x1b#3PIXSPOOL V4.2\x1b[2;14H\x1b#4PIXSPOOL V4.2"},
       2,
       "             PIXSPOOL V4.2",
       2,
       27},
      {"line drawing set", {"\x1b[6;1H\x1b(0lqk\x1b(Bq"}, 6, "\x0d\x12\x0cq", 6, 5},
      {"scroll at the bottom", {"\x1b[23;1Hupper\r\nlower\r\n"}, 22, "upper", 24, 1},
  };
  for (const StreamCase& c : kCases) {
    ScriptedKeyboard keyboard;
    TerminalConsole console(keyboard, nullptr, false, false);
    for (const std::string& w : c.writes) console.Write(w.data(), w.size());
    std::string expected = c.text;
    expected.resize(80, ' ');
    EXPECT_EQ(console.RowText(c.row), expected) << c.name;
    EXPECT_EQ(console.CursorRow(), c.cursor_row) << c.name;
    EXPECT_EQ(console.CursorColumn(), c.cursor_column) << c.name;
  }
}

TEST(ScreenModelTest, ClearBlanksEveryCellWithTheNormalAttribute) {
  ScriptedKeyboard keyboard;
  TerminalConsole console(keyboard, nullptr, false, false);
  for (int row = 1; row <= 24; ++row)
    Cells(console, 0, row, 1, std::string(80, '#'), std::string(80, 13));
  console.Write("\x1b[12;40H", 8);
  console.Write("\x1b[H\x1b[2J", 7);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(console.RowText(row), std::string(80, ' ')) << row;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(console.AttrAt(row, c), 14) << row << "," << c;
  }
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST(ScreenModelTest, LineSizesAndCursorVisibility) {
  platform::ScreenModel screen;
  auto feed = [&](const std::string& s) { screen.Feed(s.data(), s.size()); };
  feed("\x1b[1;1H\x1b#3\x1b[2;1H\x1b#4");
  EXPECT_EQ(screen.SizeOf(1), platform::LineSize::DoubleTop);
  EXPECT_EQ(screen.SizeOf(2), platform::LineSize::DoubleBottom);
  EXPECT_EQ(screen.SizeOf(3), platform::LineSize::Single);
  feed("\x1b[24;1H\n");  // a scroll takes the sizes with the lines
  EXPECT_EQ(screen.SizeOf(1), platform::LineSize::DoubleBottom);
  feed("\x1b[2J");
  EXPECT_EQ(screen.SizeOf(1), platform::LineSize::Single);
  EXPECT_TRUE(screen.CursorVisible());
  feed("\x1b[?25l");
  EXPECT_FALSE(screen.CursorVisible());
  feed("\x1b[?25h");
  EXPECT_TRUE(screen.CursorVisible());
  feed("\x1b[1;7m");
  EXPECT_EQ(screen.Rendition(), "1;7");
  feed("\x1b[0m");
  EXPECT_EQ(screen.Rendition(), "");
}

TEST(ScreenModelTest, CellWritesAndEchoDrawNothingWithoutATerminal) {
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  TerminalConsole console(keyboard, &terminal, false, false);
  console.Write("\x1b[3;3Hab", 8);
  EXPECT_EQ(terminal.text, "\x1b[3;3Hab");  // the stream itself is handed on
  Cells(console, 0, 5, 5, "xy", "\x0d\x0d");
  console.CursorOff();
  console.NoteEcho("OUT.EPS", 7);
  EXPECT_EQ(terminal.text, "\x1b[3;3Hab");
  EXPECT_EQ(console.RowText(3).substr(0, 12), "  abOUT.EPS ");
  EXPECT_EQ(console.CharAt(5, 6), 'y');
  EXPECT_EQ(console.AttrAt(5, 6), 13);
  EXPECT_FALSE(console.CursorVisible());
}

TEST(ScreenModelTest, WritesOutsideTheScreenAreDropped) {
  ScriptedKeyboard keyboard;
  TerminalConsole console(keyboard, nullptr, false, false);
  Cells(console, 0, 0, 1, "a", "\x0d");
  Cells(console, 0, 25, 1, "a", "\x0d");
  Cells(console, 0, 3, 0, "a", "\x0d");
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
  std::string before;  // written to the stream first
  uint16_t mode;
  int row, column;
  std::string chars, attrs;
  std::string drawn;  // what the terminal gets for the cell write
};

TEST(TerminalDrawingTest, ChangedCellsOnlyAndTheStreamPutBack) {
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
    TerminalConsole console(keyboard, &terminal, true, c.utf8);
    console.Write(c.before.data(), c.before.size());
    terminal.text.clear();
    Cells(console, c.mode, c.row, c.column, c.chars, c.attrs);
    EXPECT_EQ(terminal.text, c.drawn) << c.name;
  }
}

TEST(TerminalDrawingTest, AUtf8NameTakesOneCellACharacterAndKeepsItsAttributes) {
  ScriptedKeyboard keyboard;
  TerminalConsole console(keyboard, nullptr, false, true);
  Cells(console, 0, 8, 35, "x\xC3\xA9y ", "\x0c\x0d\x0d\x0e\x0f");
  EXPECT_EQ(console.RowText(8).substr(34, 5), "x\xE9y  ");
  const uint8_t kAttrs[] = {12, 13, 14, 15, 15};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kAttrs[i], console.AttrAt(8, 35 + i)) << i;
  // Characters only: the cells keep their attributes.
  Cells(console, 2, 8, 35,
        "\xC3\xBC"
        "ab",
        "");
  EXPECT_EQ(console.RowText(8).substr(34, 5),
            "\xFC"
            "ab  ");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kAttrs[i], console.AttrAt(8, 35 + i)) << i;
}

TEST(TerminalDrawingTest, SkipsOrRewritesUnchangedCellsWhicheverIsShorter) {
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  TerminalConsole console(keyboard, &terminal, true, true);
  Cells(console, 0, 10, 1, std::string(40, 'a'), std::string(40, 14));
  terminal.text.clear();
  std::string row = std::string(40, 'a');
  row[1] = 'B';  // a gap of two unchanged cells: rewritten
  row[4] = 'C';
  row[30] = 'D';  // a long gap: the cursor is moved
  Cells(console, 0, 10, 1, row, std::string(40, 14));
  EXPECT_EQ(terminal.text, "\x1b[10;2H\x1b[0mBaaC\x1b[10;31HD\x1b[1;1H");
}

TEST(TerminalDrawingTest, WhatIsDrawnRebuildsTheScreenInATerminalModel) {
  // The drawn bytes, fed to a second model that stands for a terminal with the DEC set, give the
  // same cells and cursor.
  ScriptedKeyboard keyboard;
  CapturedStdout terminal;
  TerminalConsole console(keyboard, &terminal, true, false);
  const std::string clear = "\x1b[H\x1b[2J\x1b[3;1Htitle";
  console.Write(clear.data(), clear.size());
  Cells(console, 0, 6, 1, std::string(79, 18), std::string(79, 14));
  Cells(console, 0, 6, 79, "\x0c", "\x0e");
  Cells(console, 2, 8, 7, "1. Resolution", "");
  Cells(console, 1, 8, 2, "", std::string(30, 12));
  Cells(console, 0, 8, 4, "-> ", "\x0c\x0c\x0c");
  Cells(console, 2, 22, 7, std::string(20, ' ') + "Percent done =", "");
  Cells(console, 2, 22, 45, " 97.5", "");
  console.Write("more", 4);
  platform::ScreenModel seen;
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
    TerminalConsole console(keyboard, &terminal, draw, false);
    console.CursorOff();
    EXPECT_FALSE(console.CursorVisible());
    console.CursorOn();
    EXPECT_TRUE(console.CursorVisible());
    EXPECT_EQ(terminal.text, draw ? "\x1b[?25l\x1b[?25h" : "");
  }
}

// ---- Keys ----

/// Records how long each wait was allowed to take.
// Notes each wait: its limit in milliseconds, or kNoLimit for a wait for input.
class TimedKeyboard : public ScriptedKeyboard {
 public:
  static constexpr int kNoLimit = -1;
  bool WaitForByte(int max_millis) override {
    waits.push_back(max_millis);
    return ScriptedKeyboard::WaitForByte(max_millis);
  }
  bool WaitForInput() override {
    waits.push_back(kNoLimit);
    return ScriptedKeyboard::WaitForInput();
  }
  std::vector<int> waits;
};

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;  // -1 Ignored; each followed by nothing left
};

TEST(KeyDecodingTest, TerminalSequencesToRainbowKeys) {
  const std::vector<KeyCase> kCases = {
      {"up", "\x1b[A", {39}},
      {"up, application mode", "\x1bOA", {39}},
      {"down", "\x1b[B", {41}},
      {"down, application mode", "\x1bOB", {41}},
      {"right", "\x1b[C", {43}},
      {"right, application mode", "\x1bOC", {43}},
      {"left", "\x1b[D", {45}},
      {"left, application mode", "\x1bOD", {45}},
      {"Select", "\x1b[4~", {33}},
      {"End", "\x1b[F", {33}},
      {"End, application mode", "\x1bOF", {33}},
      {"Do", "\x1b[29~", {1}},
      {"F12 for Do", "\x1b[24~", {1}},
      {"F8 CANCEL", "\x1b[19~", {15}},
      {"F10 EXIT", "\x1b[21~", {11}},
      {"lone Escape", "\x1b", {11}},
      {"Escape twice", "\x1b\x1b", {11}},
      {"RETURN", "\r", {13}},
      {"SPACE", " ", {32}},
      {"digits", "16", {49, 54}},
      {"letters", "!+", {33, 43}},
      {"NUL", std::string(1, '\0'), {0}},
      {"high byte", "\xe9", {0xe9}},
      {"modified arrow", "\x1b[1;5A", {-1}},
      {"F1", "\x1bOP", {-1}},
      {"Insert", "\x1b[2~", {-1}},
      {"Alt-x", "\x1bx", {-1}},
      {"keys after a sequence", "\x1b[A\x1b[Zq", {39, -1, 'q'}},
  };
  for (const KeyCase& c : kCases) {
    ScriptedKeyboard keyboard;
    keyboard.Push(c.bytes);
    for (int code : c.codes) {
      KeyPoll poll = platform::DecodeKey(keyboard);
      if (code < 0) {
        EXPECT_EQ(poll.cl, 1) << c.name;
      } else {
        EXPECT_GE(poll.cl, 2) << c.name;
        EXPECT_EQ(poll.ax & 0xFF, code) << c.name;
      }
    }
    EXPECT_EQ(platform::DecodeKey(keyboard).cl, 0) << c.name << ": left over";
  }
}

TEST(KeyDecodingTest, SequencesThatComeTooSlowly) {
  struct Case {
    const char* name;
    std::string first, rest;
    int after;
    std::vector<int> codes;
  };
  const Case kCases[] = {
      {"arrow in time", "\x1b", "[A", 1, {39}},
      {"Escape, then keys", "\x1b", "[A", 3, {11, '[', 'A'}},
      {"cut off inside", "\x1b[2", "1~", 5, {-1, '1', '~'}},
  };
  for (const Case& c : kCases) {
    TimedKeyboard keyboard;
    keyboard.Push(c.first);
    keyboard.Push(c.rest, c.after);
    for (int code : c.codes) {
      KeyPoll poll = platform::DecodeKey(keyboard);
      while (poll.cl == 0) poll = platform::DecodeKey(keyboard);
      if (code < 0) {
        EXPECT_EQ(poll.cl, 1) << c.name;
      } else {
        EXPECT_EQ(poll.ax & 0xFF, code) << c.name;
      }
    }
    for (int wait : keyboard.waits) EXPECT_LE(wait, 50) << c.name;
  }
}

TEST(KeyDecodingTest, AnEmptyPollWaitsAndAnEndedInputGivesExit) {
  TimedKeyboard keyboard;
  KeyPoll poll = platform::DecodeKey(keyboard);
  EXPECT_EQ(poll.cl, 0);
  // One wait, for input: no time limit that would wake the process while nobody types.
  ASSERT_EQ(keyboard.waits.size(), 1u);
  EXPECT_EQ(keyboard.waits[0], TimedKeyboard::kNoLimit);

  keyboard.SetEnded(true);
  poll = platform::DecodeKey(keyboard);
  EXPECT_GE(poll.cl, 2);
  EXPECT_EQ(poll.ax & 0xFF, 11);
  // Keys still waiting come out before the end.
  keyboard.Push("x");
  EXPECT_EQ(platform::DecodeKey(keyboard).ax & 0xFF, 'x');
  EXPECT_EQ(platform::DecodeKey(keyboard).ax & 0xFF, 11);
}

TEST(KeyDecodingTest, TheRawQueueIsTheOneTheKeysComeFrom) {
  ScriptedKeyboard keyboard;
  TerminalConsole console(keyboard, nullptr, false, false);
  uint8_t ch = 0;
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.TakeKey(ch));
  keyboard.Push("\x1b[21~z");
  EXPECT_TRUE(console.KeyWaiting());
  ASSERT_TRUE(console.TakeKey(ch));
  EXPECT_EQ(ch, 0x1b);  // raw bytes, not key words
  // Without its ESC the rest is ordinary characters.
  EXPECT_EQ(console.PollKey().ax & 0xFF, '[');
  EXPECT_EQ(console.PollKey().ax & 0xFF, '2');
}

}  // namespace
}  // namespace pixspool::testing
