/*
 * A console with no terminal behind it: output and cursor calls are dropped, and no key is ever
 * reported as waiting or taken. Reads give fixed answers whatever was written before, a blank
 * 80-column screen with a visible cursor at row 1, column 1.
 */
#include "platform/terminal_console.h"

namespace pixspool::platform {
struct TerminalConsole::State {};
// The keyboard and output are neither used nor kept; the empty State belongs to this object until
// its destructor.
TerminalConsole::TerminalConsole(Keyboard&, StandardOutput*, bool, bool) : state_(new State) {}
TerminalConsole::~TerminalConsole() { delete state_; }
bool TerminalConsole::KeyWaiting() { return false; }
bool TerminalConsole::TakeKey(uint8_t&) { return false; }
KeyPoll TerminalConsole::PollKey() { return {}; }
void TerminalConsole::CursorOff() {}
void TerminalConsole::CursorOn() {}
void TerminalConsole::WriteCells(uint16_t, uint8_t, uint8_t, uint16_t, const uint8_t*,
                                 const uint8_t*) {}
void TerminalConsole::Write(const char*, size_t) {}
void TerminalConsole::NoteEcho(const char*, size_t) {}
uint8_t TerminalConsole::CharAt(int, int) const { return ' '; }
uint8_t TerminalConsole::AttrAt(int, int) const { return 14; }
std::string TerminalConsole::RowText(int) const { return std::string(80, ' '); }
int TerminalConsole::CursorRow() const { return 1; }
int TerminalConsole::CursorColumn() const { return 1; }
bool TerminalConsole::CursorVisible() const { return true; }
void InstallTerminalConsole() {}
}  // namespace pixspool::platform
