// The stop signals noted in a flag, then handed to the handler PAPPL set.
#include "printer_app/stop_signal.h"

#include <signal.h>

#include <atomic>

namespace pixspool::printer_app {
namespace {

// What the signal handler must reach: the flag (a lock-free atomic, safe in a handler and seen
// by the job threads) and the handlers it passes the signal on to.
std::atomic<bool> stop_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction pappl_term_action;
struct sigaction pappl_int_action;

void NoteStop(int signal_number) {
  stop_asked.store(true);
  const struct sigaction& next = signal_number == SIGTERM ? pappl_term_action : pappl_int_action;
  if (next.sa_handler != SIG_IGN && next.sa_handler != SIG_DFL) next.sa_handler(signal_number);
}

}  // namespace

void WatchStopSignal() {
  struct sigaction current;
  if (sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler == NoteStop) return;
  struct sigaction note = {};
  note.sa_handler = NoteStop;
  sigemptyset(&note.sa_mask);
  sigaction(SIGTERM, &note, &pappl_term_action);
  sigaction(SIGINT, &note, &pappl_int_action);
}

bool StopAsked() { return stop_asked.load(); }

}  // namespace pixspool::printer_app
