#pragma once
// The Ctrl-C vector, the Ctrl-Break checking state, and the SIGINTs that count as a Ctrl-C.
#include <cstdint>

namespace pixspool::platform {

/// The Ctrl-C "vector": the handler run when Ctrl-C is typed or SIGINT arrives. It runs in the
/// program's own context (from the keyboard's reading), never inside a signal handler.
using CtrlCHandlerFn = void (*)();
/// The handler in force; until the run sets its own, one that ends the process (status 130).
CtrlCHandlerFn GetCtrlCVector();
/// Puts `handler` in force.
void SetCtrlCVector(CtrlCHandlerFn handler);

/// The Ctrl-Break checking state (0 off, 1 on). Kept for the run's save and restore.
uint8_t GetBreakState();
/// Sets the Ctrl-Break checking state.
void SetBreakState(uint8_t state);

/// Notes that SIGINT arrived. Safe inside a signal handler.
void NoteInterruptSignal();
/// True once for each SIGINT that came since the last call (the keyboard makes it a Ctrl-C).
bool TakeInterruptSignal();

}  // namespace pixspool::platform
