// The program's road to the Rainbow firmware console (interrupt 18h).
// Keyboard functions 2, 4 and 6, cursor functions 8 and 10, and the cell write of function 20.
#include "console/firmware.h"

#include <cstring>
#include <string>


namespace pixspool::console {
namespace {

constexpr size_t kTextMax = 80;
constexpr uint8_t kEsc = 27;
constexpr int kAbortPauseMillis = 200;
constexpr size_t kAbortSequenceLength = 5;

void CopyText(uint8_t* buffer, std::string_view text) {
  size_t n = text.size() < kTextMax ? text.size() : kTextMax;
  buffer[0] = static_cast<uint8_t>(n);
  std::memcpy(buffer + 1, text.data(), n);
}

// The count that keeps a text clear of column 80; never negative.
int CutCount(int column, int length) {
  if (column + length > terminal::kScreenColumns) length = terminal::kScreenColumns - column;
  return length < 0 ? 0 : length;
}

}  // namespace

bool Firmware::KeyWaiting() { return console_.KeyWaiting(); }

bool Firmware::TakeKey(uint8_t& ch) { return console_.TakeKey(ch); }

KeyPollStatus Firmware::PollKeyCode(uint16_t& word) {
  terminal::KeyPoll poll = console_.PollKey();
  if (poll.cl == 0) return KeyPollStatus::NoKey;
  if (poll.cl == 1) return KeyPollStatus::Ignored;
  word = poll.ax;
  return KeyPollStatus::KeyCode;
}

void Firmware::CursorOff() { console_.CursorOff(); }

void Firmware::CursorOn() { console_.CursorOn(); }

void Firmware::FlushKeyboard() {
  uint8_t dropped;
  while (KeyWaiting()) TakeKey(dropped);
}

uint16_t Firmware::ReadKeyCode() {
  uint16_t word = 0;
  while (PollKeyCode(word) != KeyPollStatus::KeyCode) {
  }
  return word & 0xFF;
}

void Firmware::SendToScreen(int16_t row, int16_t column, std::string_view chars,
                            std::string_view attrs) {
  CopyText(ScreenAttrBuffer, attrs);
  CopyText(ScreenCharBuffer, chars);
  int attr_count = CutCount(column, ScreenAttrBuffer[0]);
  int char_count = CutCount(column, ScreenCharBuffer[0]);
  uint16_t mode = terminal::kCellsBoth;
  int count = char_count;
  if (attr_count < char_count) {
    mode = terminal::kCellsCharactersOnly;
  } else if (attr_count > char_count) {
    mode = terminal::kCellsAttributesOnly;
    count = attr_count;
  }
  // Only the low bytes of row and column reach BL and BH.
  console_.WriteCells(mode, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                                  static_cast<uint16_t>(count), ScreenCharBuffer + 1,
                                  ScreenAttrBuffer + 1);
}

bool Firmware::AbortRequested() {
  terminal_.Delay(kAbortPauseMillis);
  char sequence[kAbortSequenceLength];
  size_t length = 0;
  if (terminal_.ConsoleCharWaiting()) {
    uint8_t first = terminal_.ConsoleReadChar();
    if (first == kEsc) {
      sequence[length++] = static_cast<char>(kEsc);
      // Quick polls only: a character that has not arrived yet is not waited for.
      for (int i = 0; i < 4; ++i) {
        if (terminal_.ConsoleCharWaiting())
          sequence[length++] = static_cast<char>(terminal_.ConsoleReadChar());
      }
    }
  }
  FlushKeyboard();
  std::string_view read(sequence, length);
  return read == AbortSequenceExit || read == AbortSequenceCancel;
}

bool Firmware::AbortKeyAmongWaiting() {
  // At most what a few seconds of typing send: a key held down is not read for ever.
  constexpr size_t kMostRead = 256;
  std::string waiting;
  while (waiting.size() < kMostRead && terminal_.ConsoleCharWaiting())
    waiting += static_cast<char>(terminal_.ConsoleReadChar());
  FlushKeyboard();
  return waiting.find(AbortSequenceExit) != std::string::npos ||
         waiting.find(AbortSequenceCancel) != std::string::npos;
}

}  // namespace pixspool::console
