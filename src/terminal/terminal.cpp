// The terminal and clock unit: character input, the time of day, Delay, three VT100 sequences.
#include "terminal/terminal.h"

#include <cmath>
#include <cstdio>

namespace pixspool::terminal {
namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr int kIdleWaitMillis = 1000;
}  // namespace

bool Terminal::ConsoleCharWaiting() { return keyboard_.ByteWaiting(); }

uint8_t Terminal::ConsoleReadChar() {
  for (;;) {
    int byte = keyboard_.ReadByte();
    if (byte >= 0) return static_cast<uint8_t>(byte);
    // Input has ended for good: like a console nobody types on, this waits for ever.
    keyboard_.WaitForByte(kIdleWaitMillis);
  }
}

double Terminal::TimeOfDaySeconds() {
  platform::TimeOfDay t = clock_.Now();
  return t.hours * 3600 + t.minutes * 60 + t.seconds + t.hundredths / 100.0;
}

void Terminal::Delay(uint16_t milliseconds) {
  double limit = milliseconds / 1000.0;
  double start = TimeOfDaySeconds();
  double elapsed;
  do {
    // Before each reading, never after the last: the wait ends at the reading that ends it.
    clock_.PauseUntilNextHundredth();
    elapsed = TimeOfDaySeconds() - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;  // the clock passed midnight
    // Readings are whole hundredths; rounding away the subtraction's error keeps a reading of
    // exactly the limit from ending the wait.
    elapsed = std::round(elapsed * 100) / 100;
  } while (elapsed <= limit);
}

void Terminal::NormalVideo() {
  // ESC [0m: all character attributes off
  out_.Write("\x1b[0m", 4);
}

void Terminal::GotoColumnRow(uint8_t column, uint8_t row) {
  // ESC [ row ; column H: cursor position
  char sequence[16];
  int n = std::snprintf(sequence, sizeof sequence, "\x1b[%u;%uH", unsigned{row}, unsigned{column});
  out_.Write(sequence, static_cast<size_t>(n));
}

void Terminal::ClearScreen() {
  // ESC [H: cursor home; ESC [2J: erase the whole display
  out_.Write("\x1b[H\x1b[2J", 7);
}

}  // namespace pixspool::terminal
