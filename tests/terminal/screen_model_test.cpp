// The screen model: the VT100 subset of standard output it follows (cursor moves, erases, scrolls,
// line sizes, cursor visibility, renditions), fed in pieces.
#include "terminal/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"
#include "terminal/terminal_console.h"

namespace pixspool::testing {
namespace {

using terminal::TerminalConsole;

struct StreamCase {
  const char* name;
  std::vector<std::string> writes;  // in order, so sequences can be split between writes
  // Rows and columns count from 1, up to 24 and 80.
  int row;
  std::string text;  // the row's first characters (the rest blank)
  int cursor_row, cursor_column;
};

TEST(ScreenModelTest, FollowsTheStream) {
  // After a character in column 80 the cursor stays there, and only the next one wraps: "abc" from
  // column 79 puts c at the start of row 3. In the scroll case the line feed on row 24 moves
  // "upper" from row 23 to row 22.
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
    // A new console for each case keeps the cursor, the character set and any unfinished sequence
    // of one case out of the next.
    terminal::TerminalConsole console(keyboard, nullptr, false, false);
    // Each piece is a write of its own, so a sequence cut anywhere, even right after its ESC, has
    // to be remembered until the next call.
    for (const std::string& w : c.writes) console.Write(w.data(), w.size());
    std::string expected = c.text;
    // Padding to the full width makes the comparison cover the whole row, so a stray character to
    // the right of the text fails too.
    expected.resize(80, ' ');
    EXPECT_EQ(console.RowText(c.row), expected) << c.name;
    EXPECT_EQ(console.CursorRow(), c.cursor_row) << c.name;
    EXPECT_EQ(console.CursorColumn(), c.cursor_column) << c.name;
  }
}

TEST(ScreenModelTest, LineSizesAndCursorVisibility) {
  terminal::ScreenModel screen;
  auto feed = [&](const std::string& s) { screen.Feed(s.data(), s.size()); };
  feed("\x1b[1;1H\x1b#3\x1b[2;1H\x1b#4");
  EXPECT_EQ(screen.SizeOf(1), terminal::LineSize::DoubleTop);
  EXPECT_EQ(screen.SizeOf(2), terminal::LineSize::DoubleBottom);
  EXPECT_EQ(screen.SizeOf(3), terminal::LineSize::Single);
  feed("\x1b[24;1H\n");  // a scroll takes the sizes with the lines
  // The line feed on the last row moved every line up by one, so the bottom half from row 2 is now
  // on row 1.
  EXPECT_EQ(screen.SizeOf(1), terminal::LineSize::DoubleBottom);
  // Erasing the screen resets the line sizes as well as the text.
  feed("\x1b[2J");
  EXPECT_EQ(screen.SizeOf(1), terminal::LineSize::Single);
  EXPECT_TRUE(screen.CursorVisible());
  feed("\x1b[?25l");
  EXPECT_FALSE(screen.CursorVisible());
  feed("\x1b[?25h");
  EXPECT_TRUE(screen.CursorVisible());
  feed("\x1b[1;7m");
  // The rendition is kept as its parameter text, and a reset leaves it empty instead of "0".
  EXPECT_EQ(screen.Rendition(), "1;7");
  feed("\x1b[0m");
  EXPECT_EQ(screen.Rendition(), "");
}

}  // namespace
}  // namespace pixspool::testing
