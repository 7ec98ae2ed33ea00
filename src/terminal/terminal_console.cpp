// The Rainbow console on the user's terminal: the model, the drawing of changed cells, the keys.
#include "terminal/terminal_console.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <string_view>

#include "platform/environment.h"
#include "terminal/cell_attributes.h"
#include "terminal/cell_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_model.h"

namespace pixspool::terminal {
namespace {

constexpr size_t kOutputReserve = 4096;

// The VT100 line-drawing characters 95 to 126 (the console's codes 0 to 31) in UTF-8.
constexpr const char* kLineDrawingUtf8[32] = {" ", "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋",
                                              "┘", "┐", "┌", "└", "┼", "⎺", "⎻", "─", "⎼", "⎽", "├",
                                              "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·"};

// Renditions the cells are drawn with: AttrNormal plain, AttrMarked bold, AttrSelected reverse video.
enum class Look : uint8_t { Plain, Bold, Reverse };

Look LookOf(uint8_t attr) {
  if (attr == AttrMarked) return Look::Bold;
  if (attr == AttrSelected) return Look::Reverse;
  return Look::Plain;
}

int Digits(int n) { return n >= 10 ? 2 : 1; }

// Set by SIGWINCH: the terminal's size changed, and what it shows may have moved or gone.
volatile sig_atomic_t terminal_resized = 0;
void OnResize(int) {
  terminal_resized = 1;
  WakeKeyboardWait();  // a key poll waiting for input comes back to draw the screen again
}

// The length of the UTF-8 character at `bytes` (at most `left` bytes) and its code point in
// `code`; 0 when the bytes there are no UTF-8 character of more than one byte.
int Utf8Character(const uint8_t* bytes, int left, uint32_t& code) {
  uint8_t lead = bytes[0];
  int length = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (length == 0 || length > left) return 0;
  code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (bytes[i] & 0x3F);
  }
  const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Cells written as UTF-8 text (a file name typed or given in a UTF-8 locale) become the
// console's own 8-bit characters: a character from U+00A0 to U+00FF its code, any other one
// '?', each in one cell with the attribute of its first byte. Other bytes stay as they are; the
// cells left over at the end become blanks. Changed in place; `attrs` may be nullptr (the cells
// keep theirs).
void FoldUtf8(uint8_t* chars, uint8_t* attrs, int count) {
  int to = 0;
  for (int from = 0; from < count; ++to) {
    uint32_t code = 0;
    int length = chars[from] >= 0x80 ? Utf8Character(chars + from, count - from, code) : 0;
    chars[to] = length == 0                    ? chars[from]
                : code >= 0xA0 && code <= 0xFF ? static_cast<uint8_t>(code)
                                               : '?';
    if (attrs != nullptr) attrs[to] = attrs[from];
    from += length == 0 ? 1 : length;
  }
  if (to >= count) return;
  std::memset(chars + to, ' ', static_cast<size_t>(count - to));
  if (attrs != nullptr) std::memset(attrs + to, attrs[count - 1], static_cast<size_t>(count - to));
}

}  // namespace

struct TerminalConsole::State {
  State(Keyboard& keyboard_in, platform::StandardOutput* terminal_in, bool draw_in, bool utf8_in)
      : keyboard(keyboard_in), terminal(terminal_in), draw(draw_in), utf8(utf8_in) {}
  Keyboard& keyboard;
  platform::StandardOutput* terminal;
  bool draw;
  bool utf8;
  ScreenModel screen;
  std::string out;

  // What the terminal stands at while cells are drawn: cursor (row 0 when unknown), rendition
  // (known once set here), character set.
  int at_row = 0;
  int at_column = 0;
  bool look_known = false;
  Look look = Look::Plain;
  bool graphics_set = false;

  // Line input being echoed by the terminal: the model as it was before, and the rows touched.
  bool echoing = false;
  ScreenModel before_echo{};
  int echo_first_row = 0;
  int echo_last_row = 0;
  bool echo_scrolled = false;

  void Flush() {
    if (!out.empty() && terminal != nullptr) terminal->Write(out.data(), out.size());
    out.clear();
  }

  void AppendNumber(int n) {
    if (n >= 10) out.push_back(static_cast<char>('0' + n / 10));
    out.push_back(static_cast<char>('0' + n % 10));
  }

  // ESC [ row ; column H
  void MoveTo(int row, int column) {
    out += "\x1b[";
    AppendNumber(row);
    out.push_back(';');
    AppendNumber(column);
    out.push_back('H');
    at_row = row;
    at_column = column;
  }

  void SetLook(Look wanted) {
    if (look_known && look == wanted) return;
    // ESC [0m plain; ESC [0;1m bold; ESC [0;7m reverse video
    if (wanted == Look::Plain) out += "\x1b[0m";
    if (wanted == Look::Bold) out += "\x1b[0;1m";
    if (wanted == Look::Reverse) out += "\x1b[0;7m";
    look_known = true;
    look = wanted;
  }

  void SetGraphicsSet(bool graphics) {
    if (graphics == graphics_set) return;
    out += graphics ? "\x1b(0" : "\x1b(B";  // G0: DEC special graphics, or ASCII
    graphics_set = graphics;
  }

  bool IsLineCode(uint8_t ch) const { return ch <= kLastCellCode && ch != 0; }

  // The bytes that show the cell, the rendition and character set already chosen.
  void AppendGlyph(uint8_t ch) {
    if (ch == 0 || ch == 0x7F) {
      out.push_back(' ');
    } else if (ch <= kLastCellCode) {
      if (utf8)
        out += kLineDrawingUtf8[ch];
      else
        out.push_back(static_cast<char>(ch + 95));
    } else if (ch < 0x80 || !utf8) {
      out.push_back(static_cast<char>(ch));
    } else {  // Latin-1 in UTF-8
      out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }

  void DrawCell(int row, int column) {
    uint8_t ch = screen.Char(row, column);
    SetLook(LookOf(screen.Attr(row, column)));
    if (!utf8) SetGraphicsSet(IsLineCode(ch));
    AppendGlyph(ch);
    if (column < kScreenColumns)
      at_column = column + 1;
    else
      at_row = 0;  // a wrap may be pending: the position is not known
  }

  // Whether rewriting the unchanged cells `from` to `to` is shorter than moving over them.
  bool CheaperToRewrite(int row, int from, int to) const {
    size_t move = 4 + Digits(row) + Digits(to + 1);
    size_t cost = 0;
    for (int column = from; column <= to; ++column) {
      uint8_t ch = screen.Char(row, column);
      if (LookOf(screen.Attr(row, column)) != look) return false;
      if (!utf8 && IsLineCode(ch) != graphics_set) return false;
      cost += (utf8 && IsLineCode(ch)) ? 3 : 1;
      if (cost >= move) return false;
    }
    return true;
  }

  // Draws the cells of `row` from `first` to `last` that differ from the saved ones.
  void DrawChanges(int row, int first, int last, const uint8_t* old_chars,
                   const uint8_t* old_attrs) {
    BeginDrawing();
    bool drew = false;
    for (int column = first; column <= last; ++column) {
      int i = column - first;
      if (screen.Char(row, column) == old_chars[i] && screen.Attr(row, column) == old_attrs[i])
        continue;
      if (at_row != row || at_column != column) {
        if (at_row == row && at_column < column && look_known &&
            CheaperToRewrite(row, at_column, column - 1)) {
          for (int c = at_column; c < column; ++c) DrawCell(row, c);
        } else {
          MoveTo(row, column);
        }
      }
      DrawCell(row, column);
      drew = true;
    }
    if (drew) ReturnToStream();
  }

  // What the terminal stands at when the standard output stream has left it.
  void BeginDrawing() {
    // With a wrap pending, where the next cell would go is the terminal's business: move first.
    at_row = screen.WrapPending() ? 0 : screen.CursorRow();
    at_column = screen.CursorColumn();
    look_known = false;
    graphics_set = screen.LineDrawingSet();
  }

  // Back to where the standard output stream left the terminal, and the drawing sent.
  void ReturnToStream() {
    int row_now = screen.CursorRow();
    if (screen.WrapPending()) {
      // The last cell written again leaves the terminal's wrap pending, as the stream left it.
      MoveTo(row_now, kScreenColumns);
      DrawCell(row_now, kScreenColumns);
      at_row = row_now;
      at_column = kScreenColumns;
    }
    if (look_known && !(look == Look::Plain && screen.Rendition().empty())) {
      out += "\x1b[0m";
      if (!screen.Rendition().empty()) out += "\x1b[" + screen.Rendition() + "m";
    }
    if (!utf8) SetGraphicsSet(screen.LineDrawingSet());
    if (at_row != row_now || at_column != screen.CursorColumn())
      MoveTo(row_now, screen.CursorColumn());
    Flush();
  }

  // Draws every cell of rows `first` to `last` as the model holds them, with each row's size;
  // `clear` erases the whole terminal first (after a resize, what lies outside the 24 x 80 too).
  void RedrawRows(int first, int last, bool clear) {
    BeginDrawing();
    if (clear) {
      SetLook(Look::Plain);
      out += "\x1b[H\x1b[2J";  // home, erase the display
      at_row = 1;
      at_column = 1;
    }
    for (int row = first; row <= last; ++row) {
      MoveTo(row, 1);
      LineSize size = screen.SizeOf(row);
      // ESC # 3 double-height top, 4 bottom, 5 single, 6 double-width
      out += size == LineSize::DoubleTop      ? "\x1b#3"
             : size == LineSize::DoubleBottom ? "\x1b#4"
             : size == LineSize::DoubleWidth  ? "\x1b#6"
                                              : "\x1b#5";
      int columns = size == LineSize::Single ? kScreenColumns : kScreenColumns / 2;
      for (int column = 1; column <= columns; ++column) DrawCell(row, column);
      at_row = 0;  // after a half-width row the terminal's column is not the model's
    }
    if (clear) out += screen.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";  // DECTCEM
    ReturnToStream();
  }

  // The echo of line input is the terminal's, not the program's: once the line has been read,
  // the rows it touched get back what the program had put there, on the model and the terminal.
  void NoteEchoByte(uint8_t ch) {
    if (!echoing) {
      echoing = true;
      before_echo = screen;
      echo_first_row = echo_last_row = screen.CursorRow();
      echo_scrolled = false;
    }
    bool at_bottom = screen.CursorRow() == kScreenRows;
    bool line_feed = ch == '\n' || (ch >= 0x20 && screen.WrapPending());
    if (at_bottom && line_feed) echo_scrolled = true;
    char byte = static_cast<char>(ch);
    screen.Feed(&byte, 1);
    if (screen.CursorRow() < echo_first_row) echo_first_row = screen.CursorRow();
    if (screen.CursorRow() > echo_last_row) echo_last_row = screen.CursorRow();
  }

  void FinishEcho() {
    if (!echoing) return;
    echoing = false;
    int first = echo_scrolled ? 1 : echo_first_row;
    int last = echo_scrolled ? kScreenRows : echo_last_row;
    for (int row = first; row <= last; ++row) screen.CopyRowFrom(before_echo, row);
    if (draw) RedrawRows(first, last, echo_scrolled);
  }

  void RedrawIfResized() {
    if (!draw || !terminal_resized) return;
    terminal_resized = 0;
    RedrawRows(1, kScreenRows, true);
  }
};

TerminalConsole::TerminalConsole(Keyboard& keyboard, platform::StandardOutput* terminal, bool draw,
                                 bool utf8)
    : state_(std::make_unique<State>(keyboard, terminal, draw && terminal != nullptr, utf8)) {
  state_->out.reserve(kOutputReserve);
}

TerminalConsole::~TerminalConsole() = default;

bool TerminalConsole::KeyWaiting() {
  state_->RedrawIfResized();
  return state_->keyboard.ByteWaiting();
}

bool TerminalConsole::TakeKey(uint8_t& ch) {
  if (!state_->keyboard.ByteWaiting()) return false;
  int byte = state_->keyboard.ReadByte();
  if (byte < 0) return false;
  ch = static_cast<uint8_t>(byte);
  return true;
}

KeyPoll TerminalConsole::PollKey() {
  state_->RedrawIfResized();
  return DecodeKey(state_->keyboard);
}

void TerminalConsole::CursorOff() {
  state_->FinishEcho();
  state_->screen.SetCursorVisible(false);
  if (state_->draw) state_->terminal->Write("\x1b[?25l", 6);  // DECTCEM off
}

void TerminalConsole::CursorOn() {
  state_->FinishEcho();
  state_->screen.SetCursorVisible(true);
  if (state_->draw) state_->terminal->Write("\x1b[?25h", 6);  // DECTCEM on
}

void TerminalConsole::WriteCells(uint16_t mode, uint8_t row, uint8_t column, uint16_t count,
                                 const uint8_t* chars, const uint8_t* attrs) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns || count == 0) return;
  state_->FinishEcho();
  state_->RedrawIfResized();
  int last = column + count - 1;
  if (last > kScreenColumns) last = kScreenColumns;
  ScreenModel& screen = state_->screen;
  uint8_t new_chars[kScreenColumns];
  uint8_t new_attrs[kScreenColumns];
  for (int c = column; c <= last; ++c) {
    int i = c - column;
    new_chars[i] = mode != kCellsAttributesOnly ? chars[i] : screen.Char(row, c);
    new_attrs[i] = mode != kCellsCharactersOnly ? attrs[i] : screen.Attr(row, c);
  }
  if (state_->utf8 && mode != kCellsAttributesOnly)
    FoldUtf8(new_chars, mode == kCellsBoth ? new_attrs : nullptr, last - column + 1);
  uint8_t old_chars[kScreenColumns];
  uint8_t old_attrs[kScreenColumns];
  for (int c = column; c <= last; ++c) {
    int i = c - column;
    old_chars[i] = screen.Char(row, c);
    old_attrs[i] = screen.Attr(row, c);
    screen.SetChar(row, c, new_chars[i]);
    screen.SetAttr(row, c, new_attrs[i]);
  }
  if (state_->draw) state_->DrawChanges(row, column, last, old_chars, old_attrs);
}

void TerminalConsole::Write(const char* bytes, size_t count) {
  state_->FinishEcho();
  state_->RedrawIfResized();
  state_->screen.Feed(bytes, count);
  if (state_->terminal != nullptr) state_->terminal->Write(bytes, count);
}

void TerminalConsole::EndQuietlyAtClosedPipe(int status) {
  if (state_->terminal != nullptr) state_->terminal->EndQuietlyAtClosedPipe(status);
}

void TerminalConsole::NoteEcho(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) state_->NoteEchoByte(static_cast<uint8_t>(bytes[i]));
}

bool TerminalConsole::WindowSize(int& rows, int& columns) {
  return state_->terminal != nullptr && state_->terminal->WindowSize(rows, columns);
}

void TerminalConsole::Redraw() {
  if (state_->draw) state_->RedrawRows(1, kScreenRows, true);
}

uint8_t TerminalConsole::CharAt(int row, int column) const {
  return state_->screen.Char(row, column);
}
uint8_t TerminalConsole::AttrAt(int row, int column) const {
  return state_->screen.Attr(row, column);
}

std::string TerminalConsole::RowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int column = 1; column <= kScreenColumns; ++column)
    text[column - 1] = static_cast<char>(state_->screen.Char(row, column));
  return text;
}

int TerminalConsole::CursorRow() const { return state_->screen.CursorRow(); }
int TerminalConsole::CursorColumn() const { return state_->screen.CursorColumn(); }
bool TerminalConsole::CursorVisible() const { return state_->screen.CursorVisible(); }

bool LocaleIsUtf8(platform::Environment& environment) {
  // The first of these that is set and not empty decides, as for the C library.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string v;
    if (!environment.Lookup(name, v) || v.empty()) continue;
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

void WatchTerminalSize() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace pixspool::terminal
