#pragma once
// The program's road to the Rainbow firmware console: keys, cursor, cells, the abort check.
// The scans make the abort check between bands.
#include <cstdint>
#include <string_view>

#include "terminal/cell_attributes.h"
#include "terminal/firmware_console.h"
#include "terminal/rainbow_keys.h"
#include "terminal/terminal.h"

namespace pixspool::console {

using terminal::AttrMarked;
using terminal::AttrNormal;
using terminal::AttrSelected;

enum class KeyPollStatus { NoKey, Ignored, KeyCode };

/// The sequences of the EXIT (F10) and CANCEL (F8) keys.
constexpr std::string_view AbortSequenceExit = terminal::kExitKeySequence;
constexpr std::string_view AbortSequenceCancel = terminal::kCancelKeySequence;

class Firmware {
 public:
  /// The firmware functions of `console`; the abort check's pause and key reads through `terminal`.
  Firmware(terminal::FirmwareConsole& console, terminal::Terminal& terminal)
      : console_(console), terminal_(terminal) {}

  /// True when a byte waits in the firmware keyboard buffer.
  bool KeyWaiting();
  /// True and the character in `ch` when one was taken; false and `ch` untouched otherwise.
  bool TakeKey(uint8_t& ch);
  /// NoKey, Ignored, or KeyCode with the key word in `word`.
  KeyPollStatus PollKeyCode(uint16_t& word);
  /// Hides the text cursor.
  void CursorOff();
  /// Shows the text cursor.
  void CursorOn();

  /// Empties the firmware keyboard buffer.
  void FlushKeyboard();
  /// Polls until a key comes and returns its code (the key word's low byte). Never returns
  /// without one.
  uint16_t ReadKeyCode();
  /// Writes `chars` and `attrs` into the cells of `row` from `column`, cut so that nothing reaches
  /// column 80. Equal lengths write both layers; otherwise only the longer text is written.
  void SendToScreen(int16_t row, int16_t column, std::string_view chars, std::string_view attrs);
  /// Pauses 200 ms, then reads a waiting key sequence; true for EXIT or CANCEL. Always empties
  /// the keyboard.
  bool AbortRequested();
  /// For a wait that is not a pause between bands: reads every key waiting, true when EXIT or
  /// CANCEL is among them; always empties the keyboard.
  bool AbortKeyAmongWaiting();

  /// The terminal and clock unit the firmware's callers share.
  terminal::Terminal& Term() { return terminal_; }

 private:
  static constexpr size_t kTextMax = 80;
  terminal::FirmwareConsole& console_;
  terminal::Terminal& terminal_;
  // Length-prefixed like the firmware expects them: byte 0 is the length, the text follows.
  uint8_t ScreenCharBuffer[kTextMax + 1];
  uint8_t ScreenAttrBuffer[kTextMax + 1];
};

}  // namespace pixspool::console
