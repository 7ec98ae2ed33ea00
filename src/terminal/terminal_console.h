#pragma once
// The Rainbow console on the user's real terminal.
// A 24 x 80 screen of cells kept in memory, changed by the firmware cell writes and by everything
// written to standard output (a small VT100 subset), and drawn on the terminal with the least
// output that does it. Its keyboard turns the terminal's key sequences into Rainbow key words.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/standard_output.h"
#include "terminal/firmware_console.h"
#include "terminal/keyboard.h"

namespace pixspool::terminal {

class TerminalConsole final : public FirmwareConsole, public platform::StandardOutput {
 public:
  /// `terminal` receives every byte written through Write, and, when `draw` is set, the output
  /// that draws the cells (UTF-8 box-drawing characters when `utf8`, else the terminal's DEC
  /// special graphics set). With nullptr the console keeps its model only (tests).
  TerminalConsole(Keyboard& keyboard, platform::StandardOutput* terminal, bool draw, bool utf8);
  ~TerminalConsole() override;

  bool KeyWaiting() override;
  bool TakeKey(uint8_t& ch) override;
  KeyPoll PollKey() override;
  void CursorOff() override;
  void CursorOn() override;
  void WriteCells(uint16_t mode, uint8_t row, uint8_t column, uint16_t count, const uint8_t* chars,
                  const uint8_t* attrs) override;
  void Write(const char* bytes, size_t count) override;
  void EndQuietlyAtClosedPipe(int status) override;
  /// The terminal's echo of line input: followed on the model until the next output, when the
  /// rows it touched are given back what the program had put there and drawn again.
  void NoteEcho(const char* bytes, size_t count) override;
  bool WindowSize(int& rows, int& columns) override;
  /// Draws the whole screen again from the model (after the terminal was resized).
  void Redraw();

  /// The model's character at row 1-24, column 1-80.
  uint8_t CharAt(int row, int column) const;
  /// The model's attribute at row 1-24, column 1-80.
  uint8_t AttrAt(int row, int column) const;
  /// The 80 characters of a row as they stand (codes below 32 are the line-drawing codes).
  std::string RowText(int row) const;
  /// The model's cursor row.
  int CursorRow() const;
  /// The model's cursor column.
  int CursorColumn() const;
  /// Whether the model's cursor shows.
  bool CursorVisible() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// True when the locale `environment` names (LC_ALL, LC_CTYPE, LANG: the first set and not
/// empty) is a UTF-8 one.
bool LocaleIsUtf8(platform::Environment& environment);
/// From now on a resized terminal is drawn again at a console's next key poll or output
/// (SIGWINCH is noted).
void WatchTerminalSize();

}  // namespace pixspool::terminal
