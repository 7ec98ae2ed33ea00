#pragma once
// Turns the terminal's key bytes into Rainbow key words: the arrows, Select, Do, CANCEL (F8) and
// EXIT (F10) from their VT220 sequences, a lone Escape as EXIT, and every other byte as itself.
#include "platform/firmware_console.h"
#include "platform/keyboard.h"

namespace pixspool::platform {

/// How long a poll that finds no byte waits for one before it answers "no key".
constexpr int kIdlePollMillis = 20;
/// How long the next byte of a key sequence may take; an Escape with nothing after it is EXIT.
constexpr int kSequenceGapMillis = 50;

/// One poll of firmware function 6: CL 0 when no key came within kIdlePollMillis, CL 1 for a
/// sequence that is no Rainbow key, otherwise CL 2 and the key word in AX (function keys carry
/// 01h in the high byte). When input has ended and nothing waits, the key is EXIT.
KeyPoll DecodeKey(Keyboard& keyboard);

}  // namespace pixspool::platform
