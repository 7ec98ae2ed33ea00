#pragma once
// The one queue of keyboard bytes, read from the terminal the program runs in.
// The DOS character input and the firmware keyboard both take their bytes from it, so emptying it
// through one empties it for the other. Abstract so tests can script the keys.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ctrl_c.h"
#include "platform/standard_output.h"

namespace pixspool::terminal {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// True when a byte is waiting. Never waits, never removes the byte.
  virtual bool ByteWaiting() = 0;
  /// Waits at most `max_millis` for a byte; true when one is waiting. Costs no CPU while it waits.
  virtual bool WaitForByte(int max_millis) = 0;
  /// Waits without a time limit until a byte is waiting, input has ended for good, or a signal
  /// came; true when a byte is waiting. Costs no CPU while it waits.
  virtual bool WaitForInput() = 0;
  /// Removes and returns the next byte, waiting for one; -1 only when input has ended for good.
  virtual int ReadByte() = 0;
  /// True when there is no terminal and standard input has ended: no key will ever come.
  virtual bool InputEnded() = 0;
  /// The descriptor the keys are read from, for a wait elsewhere to watch (its input means a
  /// byte may be waiting); -1 when there is none, or its input has ended.
  virtual int InputDescriptor() { return -1; }
  /// The console's own line input: echo, erase with Backspace, ended by RETURN or end of input;
  /// `screen` is told what the terminal echoed and shows what it did not. Stores at most
  /// `capacity` characters of the line (the rest of the line is read and dropped), without the
  /// line end, and returns how many it stored.
  virtual size_t ReadLine(platform::StandardOutput& screen, char* buffer, size_t capacity) = 0;
  /// After a primary device attributes query has been sent to the terminal: waits at most
  /// `max_millis` for its answer (ESC [ ? parameters c) and stores the parameters. The answer
  /// never reaches the queue as keys, also when it comes later. False when none came in time,
  /// and at once when there is no terminal to answer.
  virtual bool AwaitDeviceAttributes(int /*max_millis*/, std::vector<int>& /*parameters*/) {
    return false;
  }
};

/// The keyboard of the terminal on standard input (or standard input itself when it is no
/// terminal). A Ctrl-C typed, or a SIGINT, empties the queue and runs `ctrl_c`'s handler.
std::unique_ptr<Keyboard> MakeProcessKeyboard(platform::CtrlC& ctrl_c);
/// Ends the process keyboard's WaitForInput now in progress, or else the next one, at once. Safe
/// inside a signal handler: the handlers of signals the program acts on call it.
void WakeKeyboardWait();

}  // namespace pixspool::terminal
