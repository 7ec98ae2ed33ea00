#pragma once
// Turns the terminal's key bytes into Rainbow key words.
// The arrows, Select, Do, CANCEL (F8) and EXIT (F10) come from their VT220 sequences, a lone
// Escape is EXIT, and every other byte is itself.
#include "terminal/firmware_console.h"
#include "terminal/keyboard.h"

namespace pixspool::terminal {

/// How long the next byte of a key sequence may take; an Escape with nothing after it is EXIT.
constexpr int kSequenceGapMillis = 50;

/// One poll of firmware function 6. With nothing waiting it waits for input (Keyboard::
/// WaitForInput), and answers CL 0, no key, when a signal ended the wait; CL 1 for a sequence that
/// is no Rainbow key, otherwise CL 2 and the key word in AX (function keys carry 01h in the high
/// byte). When input has ended and nothing waits, the key is EXIT.
KeyPoll DecodeKey(Keyboard& keyboard);

}  // namespace pixspool::terminal
