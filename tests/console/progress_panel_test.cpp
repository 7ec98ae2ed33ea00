// The progress panel: its rows and bar, the percentage field, and the closing messages with their
// holds.
#include "console/progress_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

// The panel is drawn through the fake firmware, and rows 21 to 24 are read back as text and as
// maps of the columns carrying a given attribute. The tests follow its life: the first drawing,
// with or without a warning, then figures written into the percentage field, then a closing call
// that clears the text and holds on the fake clock. Text and attributes are checked apart because
// the bar on row 22 has to survive changes of text. Figures and closing words are written over a
// panel already drawn.
const std::string kWarning = "            WARNING: May not be enough disk space          ";

// Both columns count from 1 and are included: 27 to 40 becomes substr(26, 14), the length of
// "Percent done =".
std::string Cols(const terminal::TerminalConsole& console, int row, int first, int last) {
  return console.RowText(row).substr(first - 1, last - first + 1);
}

/// The columns of a row whose attribute is `attr`, as a string of '#' and '.'.
std::string AttrMap(const terminal::TerminalConsole& console, int row, uint8_t attr) {
  std::string map;
  for (int c = 1; c <= 80; ++c) map += console.AttrAt(row, c) == attr ? '#' : '.';
  return map;
}

// The bar is columns 26 to 50, so it starts one column before the label.
std::string BarMap() { return std::string(25, '.') + std::string(25, '#') + std::string(30, '.'); }

class ProgressPanelTest : public ::testing::Test {
 protected:
  FakePlatform fake_;
  // A blank line stands for "no warning" and leaves row 21 empty.
  std::string warning_line_ = std::string(69, ' ');
};

TEST_F(ProgressPanelTest, PanelRowsAndBar) {
  console::ShowProgressPanel(fake_.firmware, warning_line_);
  const terminal::TerminalConsole& s = fake_.console;
  EXPECT_EQ(s.RowText(21), std::string(80, ' '));
  EXPECT_EQ(Cols(s, 22, 27, 40), "Percent done =");
  EXPECT_EQ(Cols(s, 22, 41, 50), std::string(10, ' '));
  EXPECT_EQ(s.RowText(22), std::string(26, ' ') + "Percent done =" + std::string(40, ' '));
  EXPECT_EQ(AttrMap(s, 22, 13), BarMap());
  EXPECT_EQ(s.RowText(23), std::string(80, ' '));
  EXPECT_EQ(s.RowText(24), std::string(16, ' ') + "Press <EXIT> or <CANCEL> to quit PIXSPOOL" +
                               std::string(23, ' '));
  for (int row : {21, 23, 24}) EXPECT_EQ(AttrMap(s, row, 14), std::string(80, '#')) << row;
}

TEST_F(ProgressPanelTest, WarningShowsOnRow21AndTheEndingsBlankIt) {
  for (bool aborted : {false, true}) {
    FakePlatform fake;
    warning_line_ = kWarning;
    console::ShowProgressPanel(fake.firmware, warning_line_);
    // The line is placed from column 7. Its 12 leading blanks put the W at column 19, and the 37
    // characters of the message end at column 55.
    EXPECT_EQ(Cols(fake.console, 21, 7, 65), kWarning);
    EXPECT_EQ(Cols(fake.console, 21, 19, 55), "WARNING: May not be enough disk space");
    if (aborted)
      console::ShowAborted(fake.firmware);
    else
      console::ShowDone(fake.firmware);
    EXPECT_EQ(fake.console.RowText(21), std::string(80, ' ')) << aborted;
  }
}

TEST_F(ProgressPanelTest, PercentageField) {
  struct Case {
    double percent;
    const char* field;
  };
  // Halves round up: 6.25 shows as 6.3, where printf's "%.1f" would give 6.2, and 0.15 as 0.2
  // although its binary value is slightly below. 6.2499 must stay 6.2. The figure is right-aligned
  // in five columns, which 100.0 fills.
  const Case kCases[] = {
      {0.0, "  0.0"},   {2.5, "  2.5"},    {6.25, "  6.3"}, {93.75, " 93.8"},
      {97.5, " 97.5"},  {6.2499, "  6.2"}, {0.05, "  0.1"}, {0.15, "  0.2"},
      {99.94, " 99.9"}, {99.95, "100.0"},  {10.0, " 10.0"}, {1.0 / 3 * 100, " 33.3"},
  };
  // Drawn once, so each figure overwrites the one before. After "100.0", " 10.0" must write its
  // leading blank or the old 1 would remain.
  console::ShowProgressPanel(fake_.firmware, warning_line_);
  for (const Case& c : kCases) {
    console::ShowProgress(fake_.firmware, c.percent);
    EXPECT_EQ(Cols(fake_.console, 22, 45, 49), c.field) << c.percent;
    // Characters only: the digits keep the bar, and the label stays.
    EXPECT_EQ(AttrMap(fake_.console, 22, 13), BarMap()) << c.percent;
    EXPECT_EQ(Cols(fake_.console, 22, 27, 44), "Percent done =    ");
    EXPECT_EQ(Cols(fake_.console, 22, 50, 80), std::string(31, ' '));
  }
}

TEST_F(ProgressPanelTest, DoneKeepsTheBarAbortedTakesItAway) {
  struct Case {
    void (*show)(console::Firmware&);
    const char* word;
    int first, last;
    uint8_t bar_attr;
  };
  const Case kCases[] = {{&console::ShowDone, "DONE!", 36, 40, 13},
                         {&console::ShowAborted, "ABORTED!", 35, 42, 14}};
  for (const Case& c : kCases) {
    FakePlatform fake;
    console::ShowProgressPanel(fake.firmware, warning_line_);
    // Leaves a figure in columns 45 to 49, which the closing call has to blank along with the
    // label.
    console::ShowProgress(fake.firmware, 97.5);
    // Read after the panel is drawn, so the difference covers the closing call alone, in
    // hundredths of a second.
    long before = fake.clock.Hundredths();
    c.show(fake.firmware);
    // Held for the first clock reading more than 2.5 s on.
    EXPECT_EQ(fake.clock.Hundredths() - before, 252) << c.word;
    std::string word = c.word;
    std::string row22 = std::string(c.first - 1, ' ') + word;
    row22 += std::string(80 - row22.size(), ' ');
    EXPECT_EQ(fake.console.RowText(22), row22) << c.word;
    std::string bar = std::string(25, '.') + std::string(25, '#') + std::string(30, '.');
    // For DONE! the map looks for 13 and must find just the bar. For ABORTED! it looks for 14 and
    // must find the whole row, so no bar cell is left.
    EXPECT_EQ(AttrMap(fake.console, 22, c.bar_attr), c.bar_attr == 13 ? bar : std::string(80, '#'))
        << c.word;
    for (int row : {21, 23, 24}) EXPECT_EQ(fake.console.RowText(row), std::string(80, ' ')) << row;
  }
}

}  // namespace
}  // namespace pixspool::testing
