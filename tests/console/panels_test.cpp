// The panel drawing operations: transcripts of operations on a screen filled with a known
// pattern, then what one row reads, characters and attributes.
#include "console/panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

// The table's cases each paint a new fake screen with dots in a fill attribute, run one or more
// drawing calls through the firmware, and read a row back from the console as two strings of 80:
// its characters and its attributes as letters. The expected strings are a short run laid over a
// row of fill, so one column too many or too few shows as a mismatch. The vertical line, which
// spans rows, and the marking of a line, where the order of calls matters, have tests of their
// own.
constexpr uint8_t kFillAttr = 9;  // an attribute no operation writes

/// The attributes of a row as letters: n 14, m 12, s 13, '.' the fill, '?' anything else.
std::string AttrLetters(const terminal::TerminalConsole& console, int row) {
  // Screen columns count from 1 and string positions from 0, so column c ends up at index c - 1,
  // the same alignment that Over() gives its expected rows.
  std::string letters;
  for (int c = 1; c <= 80; ++c) {
    uint8_t a = console.AttrAt(row, c);
    letters += a == 14 ? 'n' : a == 12 ? 'm' : a == 13 ? 's' : a == kFillAttr ? '.' : '?';
  }
  return letters;
}

/// `text` placed from `column` over a row of `fill`, 80 long.
std::string Over(char fill, int column, const std::string& text) {
  std::string row(80, fill);
  // A text running past column 80 makes the row longer, because replace() inserts all of it. "abc"
  // at column 79 gives 81 characters, and the final substr cuts that back to 80.
  row.replace(column - 1, text.size(), text);
  return row.substr(0, 80);
}

/// Every cell '.' with the fill attribute.
void Fill(terminal::TerminalConsole& console) {
  // One row of cells is prepared and written to all 24 rows. Characters and attributes both get a
  // known value, so a call that changes just one of the two can be told from a call that changes
  // both.
  uint8_t chars[80], attrs[80];
  for (int c = 0; c < 80; ++c) {
    chars[c] = '.';
    attrs[c] = kFillAttr;
  }
  for (int row = 1; row <= 24; ++row)
    console.WriteCells(terminal::kCellsBoth, static_cast<uint8_t>(row), 1, 80, chars, attrs);
}

// GoogleTest builds a new fixture for each test, so a test that draws on fake_ starts from a
// filled screen. The tests that loop over cases make a FakePlatform per round instead.
class PanelsTest : public ::testing::Test {
 protected:
  PanelsTest() { Fill(fake_.console); }
  FakePlatform fake_;
};

// One table entry: the calls to run, the one row they may change, and that row's full 80
// characters and 80 attribute letters afterwards. The name appears only in failure messages.
struct Transcript {
  const char* name;
  std::function<void(console::Firmware&)> operations;
  int row;
  std::string chars;
  std::string attrs;
};

TEST_F(PanelsTest, Transcripts) {
  // Serves as the expected characters and the expected attributes of an untouched row, since
  // AttrLetters() also writes the fill as '.'.
  const std::string plain(80, '.');
  // Both long strings exceed the room they are written into: 45 characters fit from column 35 and
  // 73 from column 7. Either way the last column written is 79.
  const std::string k47 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";
  const std::string k80 = k47 + "0123456789012345678901234567890123";
  // Ranges include both ends, so 26 to 50 is 25 cells and 40 to 40 is one. A range whose end lies
  // before its start draws nothing, and one reaching past the edge stops at column 79, leaving
  // column 80 as it was.
  const std::vector<Transcript> kCases = {
      {"ShowMarker", [](console::Firmware& f) { console::ShowMarker(f, 8); }, 8,
       Over('.', 4, "-> "), Over('.', 4, "mmm")},
      {"HideMarker", [](console::Firmware& f) { console::HideMarker(f, 8); }, 8,
       Over('.', 4, "   "), Over('.', 4, "nnn")},
      {"HighlightName", [](console::Firmware& f) { console::HighlightName(f, 10); }, 10, plain,
       Over('.', 2, std::string(30, 'm'))},
      {"PlainName", [](console::Firmware& f) { console::PlainName(f, 10); }, 10, plain,
       Over('.', 2, std::string(30, 'n'))},
      {"HighlightSetting", [](console::Firmware& f) { console::HighlightSetting(f, 12); }, 12,
       plain, Over('.', 34, std::string(44, 's'))},
      {"PlainSetting", [](console::Firmware& f) { console::PlainSetting(f, 12); }, 12, plain,
       Over('.', 34, std::string(44, 'n'))},
      {"HighlightCells", [](console::Firmware& f) { console::HighlightCells(f, 22, 26, 50); }, 22,
       plain, Over('.', 26, std::string(25, 's'))},
      {"PlainCells", [](console::Firmware& f) { console::PlainCells(f, 22, 26, 50); }, 22, plain,
       Over('.', 26, std::string(25, 'n'))},
      {"HighlightCells backwards",
       [](console::Firmware& f) { console::HighlightCells(f, 22, 50, 26); }, 22, plain, plain},
      {"PlainCells single", [](console::Firmware& f) { console::PlainCells(f, 22, 40, 40); }, 22,
       plain, Over('.', 40, "n")},
      {"HighlightCells past the edge",
       [](console::Firmware& f) { console::HighlightCells(f, 3, 1, 300); }, 3, plain,
       std::string(79, 's') + "."},
      {"WriteAtColumn7 cut", [k80](console::Firmware& f) { console::WriteAtColumn7(f, 4, k80); }, 4,
       Over('.', 7, k80.substr(0, 73)), plain},
      {"WriteAtColumn7 empty", [](console::Firmware& f) { console::WriteAtColumn7(f, 4, ""); }, 4,
       plain, plain},
      {"WriteAtColumn35 fits",
       [k47](console::Firmware& f) { console::WriteAtColumn35(f, 14, k47.substr(0, 45)); }, 14,
       Over('.', 35, k47.substr(0, 45)), plain},
      {"WriteAtColumn35 cut", [k47](console::Firmware& f) { console::WriteAtColumn35(f, 14, k47); },
       14, Over('.', 35, k47.substr(0, 45)), plain},
      {"PutCell", [](console::Firmware& f) { console::PutCell(f, 12, 78, 0); }, 12,
       Over('.', 78, std::string(1, '\0')), Over('.', 78, "n")},
      {"HorizontalLine to column 80",
       [](console::Firmware& f) { console::HorizontalLine(f, 6, 1, 80); }, 6,
       std::string(79, '\x12') + ".", std::string(79, 'n') + "."},
      {"HorizontalLine then corner",
       [](console::Firmware& f) {
         // Although asked for column 80, the line ends at 79. The corner therefore replaces the
         // line's last cell, leaving 78 line characters, the corner and one cell of fill. Drawn
         // the other way round, the line would cover the corner.
         console::HorizontalLine(f, 6, 1, 80);
         console::PutCell(f, 6, 79, 12);
       },
       6, std::string(78, '\x12') + "\x0c.", std::string(79, 'n') + "."},
      {"HorizontalLine backwards",
       [](console::Firmware& f) { console::HorizontalLine(f, 6, 10, 9); }, 6, plain, plain},
      {"text keeps the bar",
       [](console::Firmware& f) {
         // The bar covers columns 34 to 77 and the text 35 to 79. The text's last two characters
         // keep the fill attribute, which shows that writing text leaves attributes alone.
         console::HighlightSetting(f, 16);
         console::WriteAtColumn35(f, 16, std::string(45, 'x'));
       },
       16, Over('.', 35, std::string(45, 'x')), Over('.', 34, std::string(44, 's'))},
      {"bar keeps the text",
       [](console::Firmware& f) {
         // The 18 characters occupy columns 7 to 24, inside the bar's 2 to 31. Both bar calls must
         // leave them readable, and PlainName() must cover every cell HighlightName() changed, or
         // an 'm' would remain.
         console::WriteAtColumn7(f, 18, "6. Preview display");
         console::HighlightName(f, 18);
         console::PlainName(f, 18);
       },
       18, Over('.', 7, "6. Preview display"), Over('.', 2, std::string(30, 'n'))},
  };
  for (const Transcript& t : kCases) {
    // A screen per case keeps one case's drawing from being taken for another's, which the check
    // of the other rows depends on.
    FakePlatform fake;
    Fill(fake.console);
    t.operations(fake.firmware);
    EXPECT_EQ(fake.console.RowText(t.row), t.chars) << t.name;
    EXPECT_EQ(AttrLetters(fake.console, t.row), t.attrs) << t.name;
    // No other row was touched.
    for (int row = 1; row <= 24; ++row) {
      if (row == t.row) continue;
      EXPECT_EQ(fake.console.RowText(row), plain) << t.name << ", row " << row;
      EXPECT_EQ(AttrLetters(fake.console, row), plain) << t.name << ", row " << row;
    }
  }
}

TEST_F(PanelsTest, VerticalLine) {
  // The arguments are the column, then the first and last row, both included. Columns 31 and 33
  // are read as well, to catch a line that spills sideways.
  console::VerticalLine(fake_.firmware, 32, 6, 20);
  for (int row = 1; row <= 24; ++row) {
    bool line = row >= 6 && row <= 20;
    EXPECT_EQ(fake_.console.CharAt(row, 32), line ? 25 : '.') << row;
    EXPECT_EQ(fake_.console.AttrAt(row, 32), line ? 14 : kFillAttr) << row;
    EXPECT_EQ(fake_.console.CharAt(row, 31), '.');
    EXPECT_EQ(fake_.console.CharAt(row, 33), '.');
  }
  // With the last row above the first, nothing may be drawn. Column 1 has not been used before, so
  // any mark there comes from this call.
  console::VerticalLine(fake_.firmware, 1, 7, 6);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(fake_.console.CharAt(row, 1), '.') << row;
}

// The marker's columns 4 to 6 lie inside the name's 2 to 31. The order is harmless only while both
// calls of a pair write the same attribute: 12 when marking, 14 when unmarking.
TEST_F(PanelsTest, MarkingGivesOnePictureInAnyOrder) {
  using Step = void (*)(console::Firmware&, int16_t);
  const std::vector<std::vector<Step>> kOrders = {{&console::HighlightName, &console::ShowMarker},
                                                  {&console::ShowMarker, &console::HighlightName}};
  // Each order adds three pictures: marked, unmarked, and unmarked again. Indexes 0 to 2 belong to
  // the first order and 3 to 5 to the second.
  std::vector<std::string> pictures;
  for (const auto& order : kOrders) {
    FakePlatform fake;
    console::WriteAtColumn7(fake.firmware, 8, "1. Resolution");
    for (Step step : order) step(fake.firmware, 8);
    pictures.push_back(fake.console.RowText(8) + AttrLetters(fake.console, 8));
    console::PlainName(fake.firmware, 8);
    console::HideMarker(fake.firmware, 8);
    pictures.push_back(fake.console.RowText(8) + AttrLetters(fake.console, 8));
    // The row is already unmarked here, so this also shows that repeating the two calls, now in
    // the opposite order, changes nothing.
    console::HideMarker(fake.firmware, 8);
    console::PlainName(fake.firmware, 8);
    pictures.push_back(fake.console.RowText(8) + AttrLetters(fake.console, 8));
  }
  EXPECT_EQ(pictures[0], pictures[3]);
  EXPECT_EQ(pictures[1], pictures[2]);
  EXPECT_EQ(pictures[1], pictures[4]);
  EXPECT_EQ(pictures[1], pictures[5]);
  // Without this check, calls that did nothing at all would pass the four comparisons above.
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace pixspool::testing
