#pragma once
// The Rainbow firmware console: keyboard functions, cursor, and the 24 x 80 screen of cells.
// The cells have separate character and attribute layers. Abstract so tests can look at the
// cells; on Linux terminal_console.h keeps the cells and draws them on the user's terminal.
#include <cstdint>

namespace pixspool::terminal {

/// The console's screen: 24 rows of 80 cells.
constexpr int kScreenRows = 24;
constexpr int kScreenColumns = 80;

/// What firmware function 6 leaves in CL and AX.
struct KeyPoll {
  uint8_t cl = 0;   // 0: no key; 1: a key the firmware ignores; other: AX holds a key word
  uint16_t ax = 0;  // the key word; its low byte is the key code
};

/// Modes of firmware function 20.
enum : uint16_t { kCellsBoth = 0, kCellsAttributesOnly = 1, kCellsCharactersOnly = 2 };

class FirmwareConsole {
 public:
  virtual ~FirmwareConsole() = default;
  /// Function 4: true (CL not 0) when a byte waits in the keyboard buffer.
  virtual bool KeyWaiting() = 0;
  /// Function 2: takes one byte from the keyboard buffer into `ch`; false (and `ch` untouched)
  /// when there is none.
  virtual bool TakeKey(uint8_t& ch) = 0;
  /// Function 6: one poll for a key word. With no key waiting it sleeps until input comes, or a
  /// signal, before it answers, so that a loop of polls costs no CPU.
  virtual KeyPoll PollKey() = 0;
  /// Function 8: hides the text cursor.
  virtual void CursorOff() = 0;
  /// Function 10: shows the text cursor.
  virtual void CursorOn() = 0;
  /// Function 20: writes `count` consecutive cells of `row` from `column` (both from 1), taking
  /// character i from `chars` and attribute i from `attrs`; `mode` says which layers are written.
  virtual void WriteCells(uint16_t mode, uint8_t row, uint8_t column, uint16_t count,
                          const uint8_t* chars, const uint8_t* attrs) = 0;
};

}  // namespace pixspool::terminal
