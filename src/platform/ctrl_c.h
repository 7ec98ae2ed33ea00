#pragma once
// The Ctrl-C vector, the Ctrl-Break checking state, and the SIGINTs that count as a Ctrl-C.
#include <cstdint>

#include "platform/process_end.h"

namespace pixspool::platform {

/// What runs when Ctrl-C is typed or SIGINT arrives. It runs in the program's own context (from
/// the keyboard's reading), never inside a signal handler.
class CtrlCHandler {
 public:
  virtual ~CtrlCHandler() = default;
  virtual void OnCtrlC() = 0;
};

/// The process's Ctrl-C "vector" and Ctrl-Break checking state.
class CtrlC {
 public:
  /// Until a handler is put in force, a Ctrl-C ends the process through `end` (status 130), as
  /// DOS's own handler does.
  explicit CtrlC(ProcessEnd& end) : end_(end) {}
  CtrlC(const CtrlC&) = delete;
  CtrlC& operator=(const CtrlC&) = delete;

  /// The handler in force; nullptr for the one that ends the process.
  CtrlCHandler* Vector() const { return vector_; }
  /// Puts `handler` in force (nullptr: the one that ends the process).
  void SetVector(CtrlCHandler* handler) { vector_ = handler; }
  /// Runs the handler in force.
  void Run();

  /// The Ctrl-Break checking state (0 off, 1 on). Kept for the run's save and restore.
  uint8_t BreakState() const { return break_state_; }
  /// Sets the Ctrl-Break checking state.
  void SetBreakState(uint8_t state) { break_state_ = state; }

 private:
  ProcessEnd& end_;
  CtrlCHandler* vector_ = nullptr;
  uint8_t break_state_ = 0;
};

/// Notes that SIGINT arrived. Safe inside a signal handler.
void NoteInterruptSignal();
/// True once for each SIGINT that came since the last call (the keyboard makes it a Ctrl-C).
bool TakeInterruptSignal();

}  // namespace pixspool::platform
