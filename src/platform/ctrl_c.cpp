// The Ctrl-C vector and Ctrl-Break state of the process, and the SIGINTs waiting to be taken.
#include "platform/ctrl_c.h"

#include <csignal>

namespace pixspool::platform {
namespace {

// Set by the SIGINT handler, taken by the keyboard.
volatile sig_atomic_t interrupt_pending = 0;

}  // namespace

void CtrlC::Run() {
  if (vector_ == nullptr) end_.End(128 + SIGINT);
  vector_->OnCtrlC();
}

void NoteInterruptSignal() { interrupt_pending = 1; }

bool TakeInterruptSignal() {
  if (!interrupt_pending) return false;
  interrupt_pending = 0;
  return true;
}

}  // namespace pixspool::platform
