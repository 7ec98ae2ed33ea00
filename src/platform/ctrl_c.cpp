// The Ctrl-C vector and Ctrl-Break state of the process, and the SIGINTs waiting to be taken.
#include "platform/ctrl_c.h"

#include <csignal>

#include "platform/process_end.h"

namespace pixspool::platform {
namespace {

uint8_t break_state = 0;
volatile sig_atomic_t interrupt_pending = 0;

// Before the run takes the vector over, a Ctrl-C ends the program, as DOS's own handler does.
void DefaultCtrlC() { EndProcess(128 + SIGINT); }
CtrlCHandlerFn ctrl_c_vector = &DefaultCtrlC;

}  // namespace

CtrlCHandlerFn GetCtrlCVector() { return ctrl_c_vector; }
void SetCtrlCVector(CtrlCHandlerFn handler) { ctrl_c_vector = handler; }

uint8_t GetBreakState() { return break_state; }
void SetBreakState(uint8_t state) { break_state = state; }

void NoteInterruptSignal() { interrupt_pending = 1; }

bool TakeInterruptSignal() {
  if (!interrupt_pending) return false;
  interrupt_pending = 0;
  return true;
}

}  // namespace pixspool::platform
