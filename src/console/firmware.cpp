#include "console/firmware.h"

namespace pixspool {
bool KeyWaiting() { return false; }
bool TakeKey(uint8_t&) { return false; }
KeyPollStatus PollKeyCode(uint16_t&) { return KeyPollStatus::NoKey; }
void CursorOff() {}
void CursorOn() {}
void FlushKeyboard() {}
uint16_t ReadKeyCode() { return 11; }
void SendToScreen(int16_t, int16_t, std::string_view, std::string_view) {}
bool AbortRequested() { return false; }
}  // namespace pixspool
