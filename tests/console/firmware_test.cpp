// The firmware console services: key polls, the keyboard flush, the cell write with its cuts, and
// the abort check between bands.
#include "console/firmware.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

/// Passes cell writes on to the model and keeps the registers each call had.
class RecordingFirmware : public terminal::FirmwareConsole {
 public:
  explicit RecordingFirmware(terminal::TerminalConsole& model) : model_(model) {}
  struct Call {
    uint16_t mode;
    uint8_t row, column;
    uint16_t count;
  };
  bool KeyWaiting() override { return model_.KeyWaiting(); }
  bool TakeKey(uint8_t& ch) override { return model_.TakeKey(ch); }
  terminal::KeyPoll PollKey() override {
    if (!polls.empty()) {
      terminal::KeyPoll p = polls.front();
      polls.erase(polls.begin());
      return p;
    }
    return model_.PollKey();
  }
  void CursorOff() override { model_.CursorOff(); }
  void CursorOn() override { model_.CursorOn(); }
  void WriteCells(uint16_t mode, uint8_t row, uint8_t column, uint16_t count, const uint8_t* chars,
                  const uint8_t* attrs) override {
    calls.push_back({mode, row, column, count});
    model_.WriteCells(mode, row, column, count, chars, attrs);
  }
  std::vector<Call> calls;
  std::vector<terminal::KeyPoll> polls;  // answered before the model's keyboard

 private:
  terminal::TerminalConsole& model_;
};

class FirmwareTest : public ::testing::Test {
 protected:
  FirmwareTest() : firmware_(fake_.console) {}
  void SendToScreen(int16_t row, int16_t column, std::string_view chars, std::string_view attrs) {
    road_.SendToScreen(row, column, chars, attrs);
  }
  console::KeyPollStatus PollKeyCode(uint16_t& word) { return road_.PollKeyCode(word); }
  uint16_t ReadKeyCode() { return road_.ReadKeyCode(); }
  bool KeyWaiting() { return road_.KeyWaiting(); }
  bool TakeKey(uint8_t& ch) { return road_.TakeKey(ch); }
  void FlushKeyboard() { road_.FlushKeyboard(); }
  FakePlatform fake_;
  RecordingFirmware firmware_;
  // the program's road to the recording console
  console::Firmware road_{firmware_, fake_.terminal};
};

TEST_F(FirmwareTest, SendToScreenCutsAndChoosesTheMode) {
  struct Case {
    int16_t column;
    size_t chars, attrs;
    uint16_t mode;
    uint16_t count;
  };
  const Case kCases[] = {
      {35, 45, 0, terminal::kCellsCharactersOnly, 45},  // fits exactly, to column 79
      {35, 47, 0, terminal::kCellsCharactersOnly, 45},
      {1, 80, 0, terminal::kCellsCharactersOnly, 79},
      {1, 0, 30, terminal::kCellsAttributesOnly, 30},
      {60, 0, 30, terminal::kCellsAttributesOnly, 20},
      {4, 3, 3, terminal::kCellsBoth, 3},
      {10, 5, 8, terminal::kCellsAttributesOnly, 8},  // unequal: the longer one only
      {10, 8, 5, terminal::kCellsCharactersOnly, 8},
      {75, 10, 8, terminal::kCellsBoth, 5},  // both cut to the same count
      {80, 5, 0, terminal::kCellsBoth, 0},   // column 80: nothing
      {12, 0, 0, terminal::kCellsBoth, 0},
  };
  for (const Case& c : kCases) {
    firmware_.calls.clear();
    SendToScreen(3, c.column, std::string(c.chars, 'x'), std::string(c.attrs, '\x0d'));
    ASSERT_EQ(firmware_.calls.size(), 1u);
    const auto& call = firmware_.calls[0];
    EXPECT_EQ(call.mode, c.mode) << "column " << c.column << ", " << c.chars << "/" << c.attrs;
    EXPECT_EQ(call.count, c.count) << "column " << c.column << ", " << c.chars << "/" << c.attrs;
    EXPECT_EQ(call.row, 3);
    EXPECT_EQ(call.column, c.column);
  }
}

TEST_F(FirmwareTest, OnlyTheLowBytesOfRowAndColumnReachTheFirmware) {
  SendToScreen(0x0105, 0x0207, "a", "");
  ASSERT_EQ(firmware_.calls.size(), 1u);
  EXPECT_EQ(firmware_.calls[0].row, 5);
  EXPECT_EQ(firmware_.calls[0].column, 7);
}

TEST_F(FirmwareTest, EachLayerIsWrittenAlone) {
  terminal::TerminalConsole& screen = fake_.console;
  SendToScreen(5, 1, "", std::string(79, '\x0c'));
  SendToScreen(5, 1, std::string(80, 'A'), "");
  EXPECT_EQ(screen.RowText(5), std::string(79, 'A') + " ");
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(screen.AttrAt(5, c), 12) << c;
  EXPECT_EQ(screen.AttrAt(5, 80), 14);

  SendToScreen(5, 11, "", std::string(30, '\x0d'));
  EXPECT_EQ(screen.RowText(5), std::string(79, 'A') + " ");
  for (int c = 1; c <= 80; ++c)
    EXPECT_EQ(screen.AttrAt(5, c), c == 80 ? 14 : (c >= 11 && c <= 40) ? 13 : 12) << c;

  SendToScreen(5, 20, "xyz", "\x0e\x0e\x0e");
  EXPECT_EQ(screen.RowText(5).substr(18, 5), "AxyzA");
  EXPECT_EQ(screen.AttrAt(5, 21), 14);
}

TEST_F(FirmwareTest, PollKeyCodeReadsTheThreeOutcomes) {
  firmware_.polls = {{0, 0x1234}, {1, 0x0555}, {7, 0x0121}};
  uint16_t word = 99;
  EXPECT_EQ(PollKeyCode(word), console::KeyPollStatus::NoKey);
  EXPECT_EQ(PollKeyCode(word), console::KeyPollStatus::Ignored);
  EXPECT_EQ(word, 99);
  EXPECT_EQ(PollKeyCode(word), console::KeyPollStatus::KeyCode);
  EXPECT_EQ(word, 0x0121);
}

TEST_F(FirmwareTest, ReadKeyCodeGoesOnPastNoKeyAndIgnoredAndDropsTheHighByte) {
  firmware_.polls = {{0, 0}, {1, 0}, {0, 0}, {2, 0x010B}};
  EXPECT_EQ(ReadKeyCode(), 11);
  // Ctrl-K and EXIT (F10) share the low byte, so they are the same key.
  fake_.keyboard.Push("\x0b\x1b[21~");
  EXPECT_EQ(ReadKeyCode(), 11);
  EXPECT_EQ(ReadKeyCode(), 11);
  // An unknown sequence is passed over; the key after it comes out.
  fake_.keyboard.Push("\x1b[1;5A", 0);
  fake_.keyboard.Push("5", 4);
  EXPECT_EQ(ReadKeyCode(), '5');
}

TEST_F(FirmwareTest, TakeKeyAndFlushKeyboard) {
  uint8_t ch = 'q';
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(TakeKey(ch));
  EXPECT_EQ(ch, 'q');
  fake_.keyboard.Push("ab");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(TakeKey(ch));
  EXPECT_EQ(ch, 'a');
  fake_.keyboard.Push("cd\x1b[A");
  fake_.keyboard.Push("late", 50);
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(fake_.keyboard.Empty());  // what had not come yet stays to be read
}

/// Notes how far the clock had gone when the abort check first looked at the keyboard.
class WatchedKeyboard : public ScriptedKeyboard {
 public:
  const FakeClock* clock = nullptr;
  long first_look = -1;
  bool ByteWaiting() override {
    if (first_look < 0) first_look = clock->Hundredths();
    return ScriptedKeyboard::ByteWaiting();
  }
};

TEST(AbortRequestedTest, MatchesExitAndCancelExactlyAndAlwaysEmptiesTheKeyboard) {
  struct Case {
    const char* name;
    std::string first;  // there when the pause ends
    std::string rest;   // arrives `after` polls later
    int after;
    bool expected;
  };
  const Case kCases[] = {
      {"nothing", "", "", 0, false},
      {"EXIT", "\x1b[21~", "", 0, true},
      {"CANCEL", "\x1b[19~", "", 0, true},
      {"EXIT and more keys", "\x1b[21~abc", "", 0, true},
      {"lone ESC", "\x1b", "", 0, false},
      {"arrow", "\x1b[A", "", 0, false},
      {"F12", "\x1b[24~", "", 0, false},
      {"Do", "\x1b[29~", "", 0, false},
      {"other key first", "x\x1b[21~", "", 0, false},
      {"EXIT in the SS3 form", "\x1bO21~", "", 0, false},
      // After the ESC the 4 quick polls are the 2nd to 5th look at the keyboard.
      {"slow EXIT", "\x1b", "[21~", 3, false},
      {"EXIT in time for the last poll", "\x1b[21", "~", 5, true},
      {"EXIT one poll too late", "\x1b[21", "~", 6, false},
  };
  for (const Case& c : kCases) {
    FakePlatform fake;
    WatchedKeyboard keyboard;
    keyboard.clock = &fake.clock;
    terminal::TerminalConsole console(keyboard, nullptr, false, false);
    terminal::Terminal terminal(keyboard, fake.clock, console);
    console::Firmware firmware(console, terminal);
    keyboard.Push(c.first);
    keyboard.Push(c.rest, c.after);
    long start = fake.clock.Hundredths();
    EXPECT_EQ(firmware.AbortRequested(), c.expected) << c.name;
    // The 200 ms pause comes before the keyboard is looked at: its first reading more than
    // 0.2 s after the start.
    EXPECT_GE(keyboard.first_look - start, 21) << c.name;
    EXPECT_TRUE(keyboard.Empty()) << c.name;
  }
}

TEST(AbortRequestedTest, KeysThatComeAfterTheFlushWaitForTheNextCheck) {
  FakePlatform fake;
  fake.keyboard.Push("\x1b");
  fake.keyboard.Push("[21~", 20);
  auto AbortRequested = [&fake] { return fake.firmware.AbortRequested(); };
  EXPECT_FALSE(AbortRequested());
  // The rest of the sequence, arriving late, is taken and dropped by a later check.
  for (int i = 0; i < 10 && !fake.keyboard.Empty(); ++i) EXPECT_FALSE(AbortRequested());
  EXPECT_TRUE(fake.keyboard.Empty());
  fake.keyboard.Push("\x1b[19~");
  EXPECT_TRUE(AbortRequested());
}

TEST(AbortKeyAmongWaitingTest, FindsExitOrCancelAnywhereInWhatWaitsWithoutAPause) {
  const struct {
    std::string waiting;
    bool expected;
  } cases[] = {
      {"", false},
      {"\x1b[21~", true},
      {"\x1b[19~", true},
      {"echo typed\n\x1b[21~", true},  // typed before EXIT, in the same wait
      {"ab\x1b[19~cd", true},
      {"\x1b[24~\x1b[A", false},
      {"\x1b[21", false},  // EXIT cut short
      {std::string(300, 'x') + "\x1b[21~", false},  // beyond what one look reads
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.keyboard.Push(c.waiting);
    const long start = fake.clock.Hundredths();
    EXPECT_EQ(fake.firmware.AbortKeyAmongWaiting(), c.expected) << c.waiting;
    EXPECT_EQ(fake.clock.Hundredths(), start) << "no pause";
    EXPECT_TRUE(fake.keyboard.Empty()) << c.waiting;
  }
}

}  // namespace
}  // namespace pixspool::testing
