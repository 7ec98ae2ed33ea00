#pragma once
// The terminal and clock unit: character input, the time of day, Delay, three VT100 sequences.
// The sequences go to standard output.
#include <cstdint>

#include "platform/clock.h"
#include "platform/standard_output.h"
#include "terminal/keyboard.h"

namespace pixspool::terminal {

class Terminal {
 public:
  /// Characters from `keyboard`, the time from `clock`, the sequences to `out`.
  Terminal(terminal::Keyboard& keyboard, platform::Clock& clock, platform::StandardOutput& out)
      : keyboard_(keyboard), clock_(clock), out_(out) {}

  /// True when a character is waiting; does not wait, does not remove it.
  bool ConsoleCharWaiting();
  /// Waits for a character and returns it, without echo.
  uint8_t ConsoleReadChar();
  /// Seconds since midnight, with hundredths: 0 up to 86400.
  double TimeOfDaySeconds();
  /// Waits until the clock reads more than `milliseconds` after its first reading (midnight wrap
  /// corrected). The clock is read at least twice.
  void Delay(uint16_t milliseconds);
  /// ESC [0m
  void NormalVideo();
  /// ESC [ row ; column H (the column is the first argument).
  void GotoColumnRow(uint8_t column, uint8_t row);
  /// ESC [H, then ESC [2J.
  void ClearScreen();

  /// Where the sequences go: standard output.
  platform::StandardOutput& Out() { return out_; }
  /// Where the characters come from.
  terminal::Keyboard& Keys() { return keyboard_; }

 private:
  terminal::Keyboard& keyboard_;
  platform::Clock& clock_;
  platform::StandardOutput& out_;
};

}  // namespace pixspool::terminal
