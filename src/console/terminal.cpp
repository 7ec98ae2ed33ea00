/*
 * Answers console calls with constants or nothing: no key waits and time stays zero.
 */
#include "console/terminal.h"

namespace pixspool {
bool ConsoleCharWaiting() { return false; }
uint8_t ConsoleReadChar() { return 0; }
double TimeOfDaySeconds() { return 0; }
void Delay(uint16_t) {}
void NormalVideo() {}
void GotoColumnRow(uint8_t, uint8_t) {}
void ClearScreen() {}
}  // namespace pixspool
