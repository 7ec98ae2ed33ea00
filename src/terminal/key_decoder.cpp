// Terminal key sequences to Rainbow key words.
#include "terminal/key_decoder.h"

#include <string_view>

#include "terminal/rainbow_keys.h"

namespace pixspool::terminal {
namespace {

constexpr int kEsc = 0x1B;
constexpr size_t kMaxSequence = 16;

struct SequenceKey {
  std::string_view sequence;  // after the ESC
  uint8_t code;
};

constexpr SequenceKey kSequenceKeys[] = {
    {"[A", kKeyUp},       {"OA", kKeyUp},     {"[B", kKeyDown},   {"OB", kKeyDown},
    {"[C", kKeyRight},    {"OC", kKeyRight},  {"[D", kKeyLeft},   {"OD", kKeyLeft},
    {"[4~", kKeySelect},  {"[F", kKeySelect}, {"OF", kKeySelect},  // Select, and End's forms
    {"[29~", kKeyDo},     {"[24~", kKeyDo},                        // Do, and F12 for it
    {kCancelKeySequence.substr(1), kKeyCancel},                    // F8
    {kExitKeySequence.substr(1), kKeyExit},                        // F10
};

KeyPoll Key(uint16_t word) { return KeyPoll{2, word}; }
KeyPoll Ignored() { return KeyPoll{1, 0}; }

// The next byte of a sequence, or -1 when it does not come in time.
int NextByte(Keyboard& keyboard) {
  if (!keyboard.WaitForByte(kSequenceGapMillis)) return -1;
  return keyboard.ReadByte();
}

}  // namespace

KeyPoll DecodeKey(Keyboard& keyboard) {
  if (!keyboard.ByteWaiting()) {
    if (keyboard.InputEnded()) return Key(kFunctionKeyWord | kKeyExit);
    if (!keyboard.WaitForInput())
      return keyboard.InputEnded() ? Key(kFunctionKeyWord | kKeyExit) : KeyPoll{};
  }
  int first = keyboard.ReadByte();
  if (first < 0) return Key(kFunctionKeyWord | kKeyExit);
  if (first != kEsc) return Key(static_cast<uint16_t>(first));

  int introducer = NextByte(keyboard);
  // Escape alone, or pressed twice: EXIT.
  if (introducer < 0 || introducer == kEsc) return Key(kFunctionKeyWord | kKeyExit);
  if (introducer != '[' && introducer != 'O') return Ignored();

  char sequence[kMaxSequence];
  size_t length = 0;
  sequence[length++] = static_cast<char>(introducer);
  for (;;) {
    int ch = NextByte(keyboard);
    if (ch < 0) return Ignored();  // cut short: the bytes read so far are dropped
    if (length < kMaxSequence) sequence[length++] = static_cast<char>(ch);
    // SS3 takes one byte; a control sequence ends with a byte from 40h to 7Eh.
    if (introducer == 'O' || (ch >= 0x40 && ch <= 0x7E)) break;
  }
  for (const SequenceKey& key : kSequenceKeys)
    if (std::string_view(sequence, length) == key.sequence) return Key(kFunctionKeyWord | key.code);
  return Ignored();
}

}  // namespace pixspool::terminal
