// The options screen on the console's screen model, driven by scripted key codes. Every byte
// but ESC is its own key code: UP 39 "'", UP 35 "#", DOWN 41 ")", DOWN 37 "%", RETURN "\r",
// LEFT "-", RIGHT "+", SPACE " ", SELECT "!", DO "\x01", EXIT "\x0b", CANCEL "\x0f".
#include "console/options_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "console/dump_settings.h"
#include "support/fakes.h"

namespace pixspool::console {
namespace {

using testing::CapturedStdout;
using testing::FakePlatform;
using testing::ScriptedKeyboard;

// The key constants are strings, not chars, so that a test can append them to a key script. Their
// single byte is also the value Run returns when that key ends the menu: 1 for DO, 11 for EXIT, 15
// for CANCEL.
constexpr char kExit[] = "\x0b";
constexpr char kCancel[] = "\x0f";
constexpr char kDo[] = "\x01";

/// The cells as they stood at one moment.
struct Screen {
  // Index 0 stays empty in both arrays, so a row number from 1 to 24 indexes them directly.
  std::array<std::string, 25> chars;  // [row], 80 characters
  std::array<std::string, 25> attrs;  // [row], 80 attribute codes
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = false;

  // Columns count from 1 while string positions count from 0, hence the subtraction here and in
  // the two accessors below.
  char Char(int row, int column) const { return chars[row][column - 1]; }
  uint8_t Attr(int row, int column) const { return static_cast<uint8_t>(attrs[row][column - 1]); }
  // Both ends are included: columns 4 to 6 become substr(3, 3), the three cells of the marker.
  std::string Text(int row, int first, int last) const {
    return chars[row].substr(first - 1, last - first + 1);
  }
};

// Copies every cell, because the console goes on changing after the moment of interest and a
// reference to it would show only the latest state.
Screen Snapshot(const terminal::TerminalConsole& console) {
  Screen s;
  for (int row = 1; row <= 24; ++row) {
    s.chars[row] = console.RowText(row);
    for (int column = 1; column <= 80; ++column)
      s.attrs[row].push_back(static_cast<char>(console.AttrAt(row, column)));
  }
  s.cursor_row = console.CursorRow();
  s.cursor_column = console.CursorColumn();
  s.cursor_visible = console.CursorVisible();
  return s;
}

/// Scripted keys that also take a snapshot of the screen each time the program reads a key byte
/// and while it reads a file name. The keys of a segment become visible only once the line
/// before it has been read and the entry's keyboard flushes are past.
class MenuKeyboard : public ScriptedKeyboard {
 public:
  // Must be set before the first read, since both read methods dereference it unchecked. It cannot
  // be a constructor argument, as the console is itself built on this keyboard.
  const terminal::TerminalConsole* console = nullptr;
  std::deque<std::string> keys_after_line;
  std::vector<Screen> before_key;  // one per key byte read
  std::vector<Screen> during_line;  // one per line read

  int ReadByte() override {
    // Taken before the byte is handed over, so entry i shows the effect of keys 0 to i-1 and not
    // yet that of key i. A test that wants to see what a key did looks at the entry of the
    // following key.
    before_key.push_back(Snapshot(*console));
    return ScriptedKeyboard::ReadByte();
  }
  size_t ReadLine(platform::StandardOutput& screen, char* buffer, size_t capacity) override {
    // At this point the prompt is drawn and the cursor placed, but no name has been accepted yet.
    during_line.push_back(Snapshot(*console));
    capacities.push_back(capacity);
    size_t n = ScriptedKeyboard::ReadLine(screen, buffer, capacity);
    // One segment is released per line read, in order. Once the segments run out, a further line
    // adds no keys.
    if (!keys_after_line.empty()) {
      Push(keys_after_line.front(), 6);
      keys_after_line.pop_front();
    }
    return n;
  }
  std::vector<size_t> capacities;
};

// The members are built in declaration order and each takes references to earlier ones: keyboard,
// captured output, console, terminal unit, firmware, menu. Moving one above something it refers to
// would hand out an object that is not built yet.
class OptionsMenuTest : public ::testing::Test {
 protected:
  OptionsMenuTest() : console_(keyboard_, &terminal_, false, false) {
    keyboard_.console = &console_;
    settings_ = DumpSettingsRecord{};
    // Colour 0 is off and 1 to 15 are on, which the colours row shows as "
    // 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15".
    for (int i = 0; i < 16; ++i) colours_[i] = i != 0;
    // The name lives in menu_, so it carries over from one Run to the next within a test; only a
    // new fixture starts without one.
    RememberedFileName.clear();
  }

  /// Runs the menu over `keys`; each file name in `lines` is followed by the keys of the same
  /// index in `after`.
  uint16_t Run(const std::string& keys, std::vector<std::string> lines = {},
               std::vector<std::string> after = {}) {
    // Line i is answered by the i-th name and followed by the i-th segment of `after`. The keys
    // here must therefore lead up to the first name entry, and the last segment must end the menu.
    keyboard_.Push(keys);
    for (const std::string& l : lines) keyboard_.PushLine(l);
    for (const std::string& a : after) keyboard_.keys_after_line.push_back(a);
    console_.CursorOff();  // as the run sequence leaves it
    uint16_t key = menu_.Run(settings_, colours_);
    // Shows the screen after the menu has returned, when the marker is already gone; a test of the
    // marker has to use BeforeLastKey instead.
    final_ = Snapshot(console_);
    return key;
  }
  /// The screen just before the last key was acted on.
  const Screen& BeforeLastKey() const { return keyboard_.before_key.back(); }

  FakePlatform fake_;  // clock, files, process end
  MenuKeyboard keyboard_;
  CapturedStdout terminal_;
  terminal::TerminalConsole console_;
  terminal::Terminal unit_{keyboard_, fake_.clock, console_};
  Firmware firmware_{console_, unit_};
  OptionsMenu menu_{firmware_};
  std::string& RememberedFileName = menu_.RememberedFileName;
  Screen final_;
  DumpSettingsRecord settings_;
  bool colours_[16];
};

std::string Pad(std::string text, size_t length) {
  // Also cuts: a text longer than `length` loses its end, which matches how a long setting stops
  // at the frame.
  text.resize(length, ' ');
  return text;
}

/// The one marked row, or 0 when none is; fails when marks are inconsistent.
int MarkedRow(const Screen& s) {
  int marked = 0;
  for (int row = 8; row <= 18; row += 2) {
    // The marker text decides which attributes the row must have: 12 on the title side and 13 on
    // the setting side when marked, 14 on both when not. A row with the marker but without the
    // highlight, or the reverse, fails here even if the caller only wants the row number.
    bool marker = s.Text(row, 4, 6) == "-> ";
    for (int c = 2; c <= 31; ++c) EXPECT_EQ(s.Attr(row, c), marker ? 12 : 14) << row << "," << c;
    for (int c = 34; c <= 77; ++c) EXPECT_EQ(s.Attr(row, c), marker ? 13 : 14) << row << "," << c;
    if (!marker) {
      EXPECT_EQ(s.Text(row, 4, 6), "   ") << row;
    } else {
      EXPECT_EQ(marked, 0) << "two rows marked";
      marked = row;
    }
  }
  return marked;
}

/// Columns 35 to 78 of an option row: what of the setting text shows inside the frame.
std::string Shown(const Screen& s, int row) { return s.Text(row, 35, 78); }

// Entry i belongs on row 21 + i and starts at column 7, so the tests put six blanks in front.
constexpr const char* kLegend[] = {
    "  <UP-ARROW>/<DOWN-ARROW>/<RETURN>   to select option",
    "  <LEFT-ARROW>/<RIGHT-ARROW>/<SPACE> to select setting of option",
    "  <DO>                               to begin output",
    "  <EXIT>/<CANCEL>                    to quit PIXSPOOL",
};

TEST_F(OptionsMenuTest, DrawsTheWholeScreen) {
  ASSERT_EQ(Run(kExit), 11);
  // With EXIT as the only key there is exactly one snapshot, and it holds the complete screen
  // before any key has acted.
  ASSERT_EQ(keyboard_.before_key.size(), 1u);
  const Screen& s = keyboard_.before_key[0];

  std::string title = std::string(13, ' ') + "PIXSPOOL V4.2";
  EXPECT_EQ(s.chars[1], Pad(title, 80));
  EXPECT_EQ(s.chars[2], Pad(title, 80));
  EXPECT_EQ(s.chars[3], std::string(80, ' '));
  EXPECT_EQ(s.Text(4, 1, 23), std::string(23, ' '));
  EXPECT_NE(s.Char(4, 24), ' ');
  for (int c = 24; c <= 79; ++c) EXPECT_EQ(s.Attr(4, c), 14);
  EXPECT_EQ(s.chars[5], std::string(80, ' '));

  // The widths add up to the full row: corner in column 1, 30 dashes, tee in column 32, 46 dashes,
  // corner in column 79 and a blank in column 80.
  auto frame_line = [](char left, char tee, char right) {
    return std::string(1, left) + std::string(30, '\x12') + tee + std::string(46, '\x12') + right +
           ' ';
  };
  // The cell codes are the VT100 line-drawing letters less 0x5F: the upper left corner 'l' (0x6C)
  // is 0x0D, the horizontal 'q' (0x71) is 0x12 and the vertical 'x' (0x78) is 0x19.
  EXPECT_EQ(s.chars[6], frame_line('\x0d', '\x18', '\x0c'));
  EXPECT_EQ(s.chars[20], frame_line('\x0e', '\x17', '\x0b'));

  struct OptionRow {
    int row;
    const char* title;
    const char* setting;
  };
  const OptionRow rows[] = {
      {8, "1. Resolution", " High   (800 x 240)"},
      {10, "2. Size", " Small   (dot-for-dot reproduction)"},
      {12, "3. Destination", " Printer"},
      {14, "4. Graphics protocol", " DEC Sixel   (LA50 2/1 aspect ratio)"},
      {16, "5. Colours to print", " 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
      {18, "6. Preview display", " Off"},
  };
  for (const OptionRow& r : rows) {
    std::string marker = r.row == 8 ? "-> " : "   ";
    // The pieces make 80 cells: 1 + 2 + 3 + 25 up to column 31, the divider in column 32, then 2 +
    // 44 + 1 + 1. This puts titles at column 7 and settings at column 35.
    std::string expected = "\x19  " + marker + Pad(r.title, 25) + "\x19  " + Pad(r.setting, 44) +
                           "\x19 ";
    EXPECT_EQ(s.chars[r.row], expected) << "row " << r.row;
  }
  for (int row = 7; row <= 19; row += 2)
    EXPECT_EQ(s.chars[row], "\x19" + std::string(30, ' ') + "\x19" + std::string(46, ' ') + "\x19 ");
  EXPECT_EQ(MarkedRow(s), 8);
  for (int c = 4; c <= 6; ++c) EXPECT_EQ(s.Attr(8, c), 12);
  // The frame keeps attribute 14 on row 8 too, so the highlight of the current option must stop
  // short of columns 1, 32 and 79.
  for (int row = 6; row <= 20; ++row)
    for (int c : {1, 32, 79}) EXPECT_EQ(s.Attr(row, c), 14) << row << "," << c;

  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.chars[21 + i], Pad("      " + std::string(kLegend[i]), 79) + " ");
  EXPECT_FALSE(s.cursor_visible);
}

TEST_F(OptionsMenuTest, WritesTitleAndClearsScreenFirst) {
  // Starting immediately lets the menu return although no key is scripted.
  settings_.StartImmediately = true;
  Run("");
  // Attributes are reset, the cursor homed and the screen cleared before the title, which the
  // clearing would otherwise erase. ESC # 3 and ESC # 4 make the top and bottom halves of a
  // double-height line, so the same text has to go to both rows.
  std::string start = "\x1b[0m\x1b[H\x1b[2J\x1b[1;14H\x1b#3PIXSPOOL V4.2\x1b[2;14H\x1b#4PIXSPOOL V4.2";
  EXPECT_EQ(terminal_.text.substr(0, start.size()), start);
}

// The keys come before an added EXIT, and `row` is the row marked when that EXIT is read.
struct MoveCase {
  const char* keys;
  int row;
};

class MarkerMoves : public OptionsMenuTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MarkerMoves, MarksTheExpectedRow) {
  Run(std::string(GetParam().keys) + kExit);
  EXPECT_EQ(MarkedRow(BeforeLastKey()), GetParam().row);
  EXPECT_EQ(MarkedRow(final_), 0);  // no option stays current once the menu ends
}

// The marker wraps at both ends: up from row 8 gives 18 and down from row 18 gives 8. Digits 1 to
// 6 jump straight to a row, so "53" ends on 12. The digits 0, 7, 8 and 9, unknown bytes and SELECT
// leave it where it is.
INSTANTIATE_TEST_SUITE_P(
    Keys, MarkerMoves,
    ::testing::Values(MoveCase{"", 8}, MoveCase{"'", 18}, MoveCase{"#", 18}, MoveCase{")", 10},
                      MoveCase{"%", 10}, MoveCase{"\r", 10}, MoveCase{"6)", 8},
                      MoveCase{"6%", 8}, MoveCase{"6\r", 8}, MoveCase{"6'", 16},
                      MoveCase{"''", 16}, MoveCase{"\r\r\r", 14}, MoveCase{"1", 8},
                      MoveCase{"2", 10}, MoveCase{"3", 12}, MoveCase{"4", 14},
                      MoveCase{"5", 16}, MoveCase{"6", 18}, MoveCase{"53", 12},
                      MoveCase{"33", 12}, MoveCase{"'3", 12}, MoveCase{"50", 16},
                      MoveCase{"57", 16}, MoveCase{"58", 16}, MoveCase{"59", 16},
                      MoveCase{"5xZ\x02\x7f", 16}, MoveCase{"5!", 16}));

// The member pointer lets one loop check a different field of the record for each option.
struct FlipCase {
  int option;
  const char* setting2;
  bool DumpSettingsRecord::*field;
  bool after_flip;  // the field once the option shows setting 2
};

// Options 1 to 4 start as true and flip to false, while 5 and 6 start as false and flip to true.
const FlipCase kFlips[] = {
    {1, " Medium   (384 x 240)", &DumpSettingsRecord::HighResolution, false},
    {2, " Large   (full page with expanded dots)", &DumpSettingsRecord::SmallSize, false},
    {3, " File OUT.SIX   (press <SELECT> to alter)", &DumpSettingsRecord::ToPrinter, false},
    {4, " Epson   (corrected aspect ratio)", &DumpSettingsRecord::SixelProtocol, false},
    {5, " 0", &DumpSettingsRecord::Negative, true},
    {6, " On   (5 seconds)", &DumpSettingsRecord::Preview, true},
};

TEST_F(OptionsMenuTest, LeftRightAndSpaceFlipEveryOption) {
  for (const FlipCase& f : kFlips) {
    for (const char* flip : {"-", "+", " "}) {
      SCOPED_TRACE(std::to_string(f.option) + " with key " + flip);
      settings_ = DumpSettingsRecord{};
      // The keyboard is shared by all rounds of the loop, so snapshots of earlier rounds are
      // dropped first.
      keyboard_.before_key.clear();
      std::string keys = std::to_string(f.option) + flip;
      Run(keys + kDo);
      // Options stand on every second row from 8: option 3 is on row 6 + 2 * 3 = 12.
      int row = 6 + 2 * f.option;
      EXPECT_EQ(Shown(final_, row), Pad(f.setting2, 44));
      EXPECT_EQ(final_.Char(row, 79), '\x19');
      EXPECT_EQ(settings_.*f.field, f.after_flip);
      // The highlight stays on the row while its text changes.
      EXPECT_EQ(MarkedRow(BeforeLastKey()), row);

      // Each option has two settings, so the same key pressed twice must bring back the first one,
      // whichever of the three keys it is.
      settings_ = DumpSettingsRecord{};
      Run(keys + flip + kDo);
      EXPECT_EQ(settings_.*f.field, !f.after_flip);
      EXPECT_EQ(final_.Char(row, 79), '\x19');
    }
  }
}

// EXIT and CANCEL do not discard changes: all three ending keys leave the flipped settings in the
// record, and the caller can tell them apart only by the returned code.
TEST_F(OptionsMenuTest, EveryEndingKeyWritesTheSettingsBack) {
  const struct {
    const char* key;
    uint16_t result;
  } ends[] = {{kDo, 1}, {kExit, 11}, {kCancel, 15}};
  for (const auto& end : ends) {
    SCOPED_TRACE(static_cast<int>(end.result));
    settings_ = DumpSettingsRecord{};
    EXPECT_EQ(Run(std::string("1-2-3-4-5-6-") + end.key), end.result);
    EXPECT_FALSE(settings_.HighResolution);
    EXPECT_FALSE(settings_.SmallSize);
    EXPECT_FALSE(settings_.ToPrinter);
    // Switching to Epson with "4-" does not rename the file to OUT.EPS; the name offered while
    // Sixel was set stays.
    EXPECT_EQ(settings_.OutputName, "OUT.SIX");
    EXPECT_FALSE(settings_.SixelProtocol);
    EXPECT_TRUE(settings_.Negative);
    EXPECT_TRUE(settings_.Preview);
    EXPECT_EQ(MarkedRow(final_), 0);
    EXPECT_TRUE(keyboard_.Empty());
  }
}

TEST_F(OptionsMenuTest, SelectDoesNothingOutsideTheFileSetting) {
  // Every row with File chosen on row 12, and row 12 with Printer.
  for (const char* keys : {"3+1!", "3+2!", "3+4!", "3+5!", "3+6!", "3!", "3++!"}) {
    SCOPED_TRACE(keys);
    settings_ = DumpSettingsRecord{};
    keyboard_.before_key.clear();
    // A line is queued so that a wrongly opened entry would be recorded in during_line instead of
    // passing unnoticed.
    Run(std::string(keys) + kExit, {"ignored.six"});
    EXPECT_TRUE(keyboard_.during_line.empty());
    // The last snapshot is taken when EXIT is read and the one before it when SELECT is read, so
    // equal cells mean that SELECT changed nothing.
    const Screen& before_select = keyboard_.before_key[keyboard_.before_key.size() - 2];
    EXPECT_EQ(BeforeLastKey().chars, before_select.chars);
    EXPECT_EQ(BeforeLastKey().attrs, before_select.attrs);
  }
}

TEST_F(OptionsMenuTest, FileNameEntryScreen) {
  Run("3+!", {"pic.six"}, {kExit});
  ASSERT_EQ(keyboard_.during_line.size(), 1u);
  ASSERT_EQ(keyboard_.capacities, std::vector<size_t>{80});
  const Screen& s = keyboard_.during_line[0];
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 21);
  // The prompt's 19 characters from column 7 end in column 25, and typing starts three blanks
  // further on.
  EXPECT_EQ(s.cursor_column, 29);
  EXPECT_EQ(s.Text(21, 1, 78), Pad("      " + std::string("   Filename <RET>: "), 78));
  // The legend has to be off the screen during the entry, as it shares these rows with the prompt.
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(s.Text(row, 1, 78), std::string(78, ' '));
  EXPECT_EQ(MarkedRow(s), 12);

  // Afterwards: the legend again, the cursor hidden, the row still current.
  const Screen& after = BeforeLastKey();
  EXPECT_FALSE(after.cursor_visible);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(after.chars[21 + i], Pad("      " + std::string(kLegend[i]), 79) + " ");
  EXPECT_EQ(MarkedRow(after), 12);
  EXPECT_EQ(settings_.OutputName, "PIC.SIX");
}

// The three names are kept apart because they can differ: "prn" is shown and remembered as PRN,
// yet OUT.SIX is written back.
struct NameCase {
  const char* label;
  std::vector<std::string> lines;  // one entry each
  std::string shown;               // the name row 12 shows at the end
  std::string output_name;         // after the write-back
  std::string remembered;
};

class FileNameEntry : public OptionsMenuTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameEntry, ShowsAndUsesTheName) {
  const NameCase& c = GetParam();
  // Each name but the last is followed by SELECT, which opens the next entry, and the last by DO.
  // back() needs at least one line in the case.
  std::vector<std::string> after(c.lines.size(), "!");
  after.back() = kDo;
  Run("3+!", c.lines, after);
  EXPECT_EQ(keyboard_.during_line.size(), c.lines.size());
  std::string text = " File " + c.shown + "   (press <SELECT> to alter)" + std::string(15, ' ');
  // 43 cells are columns 35 to 77. The blanks added above make short names long enough; for long
  // ones the cut removes the hint and part of the name.
  text.resize(43);
  EXPECT_EQ(final_.Text(12, 35, 77), text);
  // After a name entry column 78 holds a NUL cell, not a blank, so it is checked apart from the
  // text. Shown() would include it and not match.
  EXPECT_EQ(final_.Char(12, 78), '\0');
  EXPECT_EQ(final_.Char(12, 79), '\x19');
  EXPECT_EQ(final_.Text(12, 1, 31), "\x19     3. Destination" + std::string(11, ' '));
  EXPECT_EQ(settings_.OutputName, c.output_name);
  EXPECT_FALSE(settings_.ToPrinter);
  EXPECT_EQ(RememberedFileName, c.remembered);
}

const std::string kForty = "abcdefghij0123456789ABCDEFGHIJklmnopqrst";
const std::string kEightyFive = std::string(85, 'x');

// Only letters change case, so "b:\a-z_9.{}" becomes "B:\A-Z_9.{}". An empty line keeps the
// previous name, be it the default or one typed before. Of 85 characters typed, the 80 that the
// entry's buffer takes are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameEntry,
    ::testing::Values(
        NameCase{"lower", {"out.dat"}, "OUT.DAT", "OUT.DAT", "OUT.DAT"},
        NameCase{"others_stay", {"b:\\a-z_9.{}"}, "B:\\A-Z_9.{}", "B:\\A-Z_9.{}", "B:\\A-Z_9.{}"},
        NameCase{"empty", {""}, "OUT.SIX", "OUT.SIX", "OUT.SIX"},
        NameCase{"empty_after_name", {"new.pic", ""}, "NEW.PIC", "NEW.PIC", "NEW.PIC"},
        NameCase{"prn", {"prn"}, "PRN", "OUT.SIX", "PRN"},
        NameCase{"forty", {kForty}, "ABCDEFGHIJ0123456789ABCDEFGHIJKLMNOPQRST",
                 "ABCDEFGHIJ0123456789ABCDEFGHIJKLMNOPQRST",
                 "ABCDEFGHIJ0123456789ABCDEFGHIJKLMNOPQRST"},
        NameCase{"eighty_kept", {kEightyFive}, std::string(80, 'X'), std::string(80, 'X'),
                 std::string(80, 'X')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OptionsMenuTest, FortyCharacterNameShowsThirtySevenAndKeepsTheFrame) {
  Run("3+!", {kForty}, {kDo});
  // " File " takes columns 35 to 40, which leaves 37 cells up to column 77. The last three letters
  // of the name are not shown, though the name itself stays whole.
  EXPECT_EQ(final_.Text(12, 41, 77), "ABCDEFGHIJ0123456789ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(final_.Char(12, 78), '\0');
  EXPECT_EQ(final_.Char(12, 79), '\x19');
  EXPECT_EQ(final_.Attr(12, 79), 14);
}

// The first three values are the settings on entry. `shown` is compared only when the run ends
// with a file as destination, so it is empty in the cases that end on the printer.
struct DestinationCase {
  const char* label;
  bool to_printer;
  const char* output_name;
  bool sixel;
  const char* keys;       // before DO
  const char* shown;      // the name in the File text on row 12 at the end
  const char* remembered;
  const char* output_after;  // OutputName after the write-back
};

class Destination : public OptionsMenuTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(Destination, OffersAndWritesBackTheName) {
  const DestinationCase& c = GetParam();
  settings_.ToPrinter = c.to_printer;
  settings_.OutputName = c.output_name;
  settings_.SixelProtocol = c.sixel;
  Run(std::string(c.keys) + kDo);
  std::string shown = Pad(" File " + std::string(c.shown) + "   (press <SELECT> to alter)", 44);
  // This is the destination the menu wrote back, not the one the case began with.
  if (settings_.ToPrinter) {
    EXPECT_EQ(Shown(final_, 12), Pad(" Printer", 44));
  } else {
    EXPECT_EQ(Shown(final_, 12), shown);
  }
  EXPECT_EQ(RememberedFileName, c.remembered);
  EXPECT_EQ(settings_.OutputName, c.output_after);
}

// Leaving for the printer writes back PRN but still remembers the file name, as MY.PIC shows. An
// empty name with a file destination takes its default from the protocol, and there OUT.EPS is
// also the name written back.
INSTANTIATE_TEST_SUITE_P(
    Names, Destination,
    ::testing::Values(
        DestinationCase{"printer_sixel", true, "PRN", true, "3+", "OUT.SIX", "OUT.SIX", "OUT.SIX"},
        // The row offers OUT.EPS, yet the name used is OUT.SIX.
        DestinationCase{"printer_epson", true, "PRN", false, "3+", "OUT.EPS", "OUT.EPS", "OUT.SIX"},
        DestinationCase{"protocol_change_keeps_name", true, "PRN", true, "3+4+", "OUT.SIX",
                        "OUT.SIX", "OUT.SIX"},
        DestinationCase{"printer_stays", true, "PRN", true, "", "", "OUT.SIX", "PRN"},
        DestinationCase{"named_file", false, "MY.PIC", true, "", "MY.PIC", "MY.PIC", "MY.PIC"},
        DestinationCase{"named_file_to_printer", false, "MY.PIC", true, "3-", "", "MY.PIC", "PRN"},
        DestinationCase{"empty_name_epson", false, "", false, "", "OUT.EPS", "OUT.EPS", "OUT.EPS"},
        DestinationCase{"empty_name_sixel", false, "", true, "", "OUT.SIX", "OUT.SIX", "OUT.SIX"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OptionsMenuTest, LongNamedFileOnEntryIsCutAtTheFrame) {
  settings_.ToPrinter = false;
  settings_.OutputName = std::string(70, 'N');
  Run(kDo);
  // A name that was set on entry fills all 44 cells, 6 for " File " and 38 of the 70 letters.
  // Column 78 thus holds a letter here, unlike after a typed name.
  EXPECT_EQ(Shown(final_, 12), " File " + std::string(38, 'N'));
  EXPECT_EQ(final_.Char(12, 79), '\x19');
  EXPECT_EQ(final_.Char(12, 80), ' ');
}

TEST_F(OptionsMenuTest, ColourTexts) {
  const struct {
    const char* label;
    // 0x3406 has bits 1, 2, 10, 12 and 13 set, giving " 1,2,10,12,13".
    uint16_t selection;  // bit i: colour i prints black
    const char* printed;
    const char* others;
  } cases[] = {
      {"default", 0xFFFE, " 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", " 0"},
      {"all", 0xFFFF, " 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", " "},
      {"none", 0x0000, " ", " 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
      {"only_15", 0x8000, " 15", " 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14"},
      {"mixed", 0x3406, " 1,2,10,12,13", " 0,3,4,5,6,7,8,9,11,14,15"},
  };
  for (const auto& c : cases) {
    for (bool negative : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (negative ? " negative" : ""));
      settings_ = DumpSettingsRecord{};
      settings_.Negative = negative;
      for (int i = 0; i < 16; ++i) colours_[i] = (c.selection >> i) & 1;
      keyboard_.before_key.clear();
      // One flip shows both texts in a single run: the first snapshot has the list for the setting
      // on entry, the final screen the list for its opposite. An empty list is a lone blank.
      Run(std::string("5+") + kExit);
      EXPECT_EQ(Shown(keyboard_.before_key[0], 16), Pad(negative ? c.others : c.printed, 44));
      EXPECT_EQ(Shown(final_, 16), Pad(negative ? c.printed : c.others, 44));
      EXPECT_EQ(settings_.Negative, !negative);
    }
  }
}

TEST_F(OptionsMenuTest, EachOfSixteenColoursAlone) {
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    settings_ = DumpSettingsRecord{};
    for (int i = 0; i < 16; ++i) colours_[i] = i == colour;
    Run(std::string("5+") + kExit);
    std::string others;
    for (int i = 0; i < 16; ++i)
      if (i != colour) {
        // The first number is preceded by a blank and each later one by a comma, as on the screen:
        // colour 1 alone leaves " 0,2,3" and so on.
        others += others.empty() ? ' ' : ',';
        others += std::to_string(i);
      }
    EXPECT_EQ(Shown(keyboard_.before_key.front(), 16), Pad(" " + std::to_string(colour), 44));
    EXPECT_EQ(Shown(final_, 16), Pad(others, 44));
    // Emptying the list here makes front() in the next round the first snapshot of that round.
    keyboard_.before_key.clear();
  }
}

TEST_F(OptionsMenuTest, PreviewAndProtocolTexts) {
  const struct {
    // The text gives whole seconds, with the singular for 1000 only.
    int16_t millis;
    bool la100;
    bool corrected;
    const char* on;
    const char* sixel;
    const char* epson;
  } cases[] = {
      {1000, false, true, " On   (1 second)", " DEC Sixel   (LA50 2/1 aspect ratio)",
       " Epson   (corrected aspect ratio)"},
      {5000, true, false, " On   (5 seconds)", " DEC Sixel   (LA100 2.5/1 aspect ratio)",
       " Epson   (uncorrected aspect ratio)"},
      {30000, false, false, " On   (30 seconds)", " DEC Sixel   (LA50 2/1 aspect ratio)",
       " Epson   (uncorrected aspect ratio)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.millis);
    settings_ = DumpSettingsRecord{};
    settings_.PreviewMillis = c.millis;
    settings_.La100Aspect = c.la100;
    settings_.EpsonCorrected = c.corrected;
    keyboard_.before_key.clear();
    // The Sixel text is read from the first snapshot and the Epson text from the final screen, so
    // one run covers both protocols.
    Run(std::string("6+4+") + kExit);
    EXPECT_EQ(Shown(keyboard_.before_key[0], 14), Pad(c.sixel, 44));
    EXPECT_EQ(Shown(final_, 18), Pad(c.on, 44));
    EXPECT_EQ(Shown(final_, 14), Pad(c.epson, 44));
    EXPECT_EQ(final_.Char(18, 79), '\x19');
    EXPECT_EQ(final_.Char(14, 79), '\x19');
    // The menu reads these and never changes them.
    EXPECT_EQ(settings_.PreviewMillis, c.millis);
    EXPECT_EQ(settings_.La100Aspect, c.la100);
    EXPECT_EQ(settings_.EpsonCorrected, c.corrected);
  }
}

// Each of these five fields is the opposite of its default, and EXIT without any other key must
// return them as they came.
TEST_F(OptionsMenuTest, SettingsOnEntryChooseTheShownTexts) {
  settings_.HighResolution = false;
  settings_.SmallSize = false;
  settings_.SixelProtocol = false;
  settings_.Negative = true;
  settings_.Preview = true;
  EXPECT_EQ(Run(kExit), 11);
  const Screen& s = keyboard_.before_key[0];
  EXPECT_EQ(Shown(s, 8), Pad(" Medium   (384 x 240)", 44));
  EXPECT_EQ(Shown(s, 10), Pad(" Large   (full page with expanded dots)", 44));
  EXPECT_EQ(Shown(s, 14), Pad(" Epson   (corrected aspect ratio)", 44));
  EXPECT_EQ(Shown(s, 16), Pad(" 0", 44));
  EXPECT_EQ(Shown(s, 18), Pad(" On   (5 seconds)", 44));
  EXPECT_FALSE(settings_.HighResolution);
  EXPECT_FALSE(settings_.SmallSize);
  EXPECT_FALSE(settings_.SixelProtocol);
  EXPECT_TRUE(settings_.Negative);
  EXPECT_TRUE(settings_.Preview);
}

// The Epson encoder fills its own code table when an Epson dump is made; the screen only has to
// leave the protocol chosen.
TEST_F(OptionsMenuTest, TheProtocolChosenIsTheOneLeft) {
  const struct {
    bool start_immediately;
    bool sixel_on_entry;
    const char* keys;
    bool filled;
  } cases[] = {
      {true, false, "", true},
      {false, true, "4+\x01", true},
      {false, true, "\x01", false},
      {false, false, "4-\x0f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    settings_ = DumpSettingsRecord{};
    settings_.StartImmediately = c.start_immediately;
    settings_.SixelProtocol = c.sixel_on_entry;
    // The keys include their own ending key. The first case has none, because it starts
    // immediately.
    Run(c.keys);
    // `filled` stands for Epson being the protocol at the end, so it is the inverse of
    // SixelProtocol. The last case enters with Epson, flips to Sixel and still keeps that after
    // CANCEL.
    EXPECT_EQ(settings_.SixelProtocol, !c.filled);
  }
}

TEST_F(OptionsMenuTest, StartImmediatelyDrawsReadsNoKeyAndBegins) {
  settings_.StartImmediately = true;
  settings_.Preview = true;
  // The result is the code of DO although EXIT is waiting in the keyboard. Had "6-" been read,
  // Preview would have been turned off, which the checks below rule out.
  EXPECT_EQ(Run(std::string("6-") + kExit), 1);
  EXPECT_TRUE(keyboard_.before_key.empty());
  EXPECT_FALSE(keyboard_.Empty());
  EXPECT_TRUE(settings_.Preview);
  EXPECT_EQ(final_.Text(1, 14, 26), "PIXSPOOL V4.2");
  EXPECT_EQ(Shown(final_, 18), Pad(" On   (5 seconds)", 44));
  EXPECT_EQ(final_.chars[24], Pad("      " + std::string(kLegend[3]), 80));
  // The lower right corner and the last legend line prove that the screen is drawn to its end even
  // when no key is awaited.
  EXPECT_EQ(final_.Char(20, 79), '\x0b');
  EXPECT_EQ(MarkedRow(final_), 0);
  EXPECT_FALSE(final_.cursor_visible);
}

}  // namespace
}  // namespace pixspool::console
