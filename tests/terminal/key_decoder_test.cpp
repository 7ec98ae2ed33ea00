// The key decoder: terminal key sequences to Rainbow key words, sequences that come too slowly,
// the waits an empty poll makes, and EXIT once input has ended.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

using terminal::KeyPoll;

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
      terminal::KeyPoll poll = terminal::DecodeKey(keyboard);
      if (code < 0) {
        EXPECT_EQ(poll.cl, 1) << c.name;
      } else {
        EXPECT_GE(poll.cl, 2) << c.name;
        EXPECT_EQ(poll.ax & 0xFF, code) << c.name;
      }
    }
    EXPECT_EQ(terminal::DecodeKey(keyboard).cl, 0) << c.name << ": left over";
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
      terminal::KeyPoll poll = terminal::DecodeKey(keyboard);
      while (poll.cl == 0) poll = terminal::DecodeKey(keyboard);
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
  terminal::KeyPoll poll = terminal::DecodeKey(keyboard);
  EXPECT_EQ(poll.cl, 0);
  // One wait, for input: no time limit that would wake the process while nobody types.
  ASSERT_EQ(keyboard.waits.size(), 1u);
  EXPECT_EQ(keyboard.waits[0], TimedKeyboard::kNoLimit);

  keyboard.SetEnded(true);
  poll = terminal::DecodeKey(keyboard);
  EXPECT_GE(poll.cl, 2);
  EXPECT_EQ(poll.ax & 0xFF, 11);
  // Keys still waiting come out before the end.
  keyboard.Push("x");
  EXPECT_EQ(terminal::DecodeKey(keyboard).ax & 0xFF, 'x');
  EXPECT_EQ(terminal::DecodeKey(keyboard).ax & 0xFF, 11);
}

}  // namespace
}  // namespace pixspool::testing
