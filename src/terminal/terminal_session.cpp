// The terminal session on POSIX: the settings before and during the run, and their return.
// SIGTERM, SIGHUP and SIGQUIT put them back too.
#include "terminal/terminal_session.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/ctrl_c.h"
#include "platform/dos_files.h"
#include "platform/write_all.h"
#include "terminal/keyboard.h"

namespace pixspool::terminal {
namespace {

// Cursor shown (DECTCEM), then normal rendition.
constexpr char kTerminalReset[] = "\x1b[?25h\x1b[0m";

// What the terminal was before the run, which the ending signals' handler puts back. Written
// once by BeginSession, before any handler that reads them is installed. session_begun: the run
// has begun, and a terminal on standard output gets its cursor and rendition back at the end,
// even when standard input is no terminal (session_active: the settings of standard input's
// terminal were taken).
struct termios saved_termios;
volatile sig_atomic_t session_begun = 0;
volatile sig_atomic_t session_active = 0;

// The settings the run puts in force over `saved`: keys come one byte at a time as typed, RETURN
// stays CR, the interrupt character is an ordinary byte; output processing is left as it was.
struct termios RunSettings(const struct termios& saved) {
  struct termios run = saved;
  run.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  run.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  run.c_cc[VMIN] = 0;
  run.c_cc[VTIME] = 0;
  return run;
}

// Async-signal-safe: tcsetattr, isatty, write and _exit only.
void PutTerminalBack() {
  if (!session_begun) return;
  if (session_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  if (isatty(STDOUT_FILENO))
    platform::WriteAll(STDOUT_FILENO, kTerminalReset, sizeof kTerminalReset - 1);
}

void OnEndingSignal(int sig) {
  platform::SaveFilesAtEndingSignal();
  PutTerminalBack();
  _exit(128 + sig);
}

void OnInterrupt(int) {
  platform::NoteInterruptSignal();
  WakeKeyboardWait();  // the keyboard runs the Ctrl-C vector now, not at the next key
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void BeginSession() {
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGINT, &OnInterrupt);
  if (!session_active && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
    session_active = 1;
    const struct termios run = RunSettings(saved_termios);
    tcsetattr(STDIN_FILENO, TCSANOW, &run);
  }
  session_begun = 1;
  Handle(SIGTERM, &OnEndingSignal);
  Handle(SIGHUP, &OnEndingSignal);
  Handle(SIGQUIT, &OnEndingSignal);
}

void SetLineInputMode(bool line_mode) {
  if (!session_active) return;
  struct termios mode = RunSettings(saved_termios);
  if (line_mode) {
    mode.c_lflag |= ICANON | ECHO | (saved_termios.c_lflag & (ECHOE | ECHOK | ECHOCTL | ECHOKE));
    mode.c_iflag |= ICRNL;
    mode.c_cc[VMIN] = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

void RestoreTerminal() { PutTerminalBack(); }

}  // namespace pixspool::terminal
