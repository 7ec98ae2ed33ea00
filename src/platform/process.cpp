// The process around the program on POSIX: the command tail, the environment, standard output and
// error, the Ctrl-C and Ctrl-Break stand-ins, the terminal settings and the end of the process.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"

namespace pixspool::platform {
namespace {

// Cursor shown (DECTCEM), then normal rendition.
constexpr char kTerminalReset[] = "\x1b[?25h\x1b[0m";

std::string command_tail;
uint8_t break_state = 0;
ProcessEndHook end_hook = nullptr;
bool exiting = false;

// What the terminal was before the run, and what the run puts in force. Written once by
// BeginSession, before any handler that reads them is installed. session_begun: the run has
// begun, and a terminal on standard output gets its cursor and rendition back at the end, even
// when standard input is no terminal (session_active: the settings of standard input's terminal
// were taken).
struct termios saved_termios;
struct termios session_termios;
volatile sig_atomic_t session_begun = 0;
volatile sig_atomic_t session_active = 0;
volatile sig_atomic_t interrupt_pending = 0;

// Before the run takes the vector over, a Ctrl-C ends the program, as DOS's own handler does.
void DefaultCtrlC() { EndProcess(128 + SIGINT); }
CtrlCHandlerFn ctrl_c_vector = &DefaultCtrlC;

void WriteAllIgnoringErrors(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: tcsetattr, isatty, write and _exit only.
void PutTerminalBack() {
  if (!session_begun) return;
  if (session_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  if (isatty(STDOUT_FILENO)) WriteAllIgnoringErrors(STDOUT_FILENO, kTerminalReset, sizeof kTerminalReset - 1);
}

void OnEndingSignal(int sig) {
  PutTerminalBack();
  _exit(128 + sig);
}

void OnInterrupt(int) { interrupt_pending = 1; }

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

class FileDescriptorOne final : public StandardOutput {
 public:
  void Write(const char* bytes, size_t count) override {
    while (count > 0) {
      ssize_t n = write(STDOUT_FILENO, bytes, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        ReportError(std::string("pixspool: cannot write to standard output: ") + std::strerror(errno));
        EndProcess(2);
      }
      bytes += n;
      count -= static_cast<size_t>(n);
    }
  }
  bool WindowSize(int& rows, int& columns) override {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
      return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
  }
};

}  // namespace

StandardOutput& PosixStdout() {
  static FileDescriptorOne out;
  return out;
}

void ReportError(const std::string& line) {
  std::string text = line + "\n";
  WriteAllIgnoringErrors(STDERR_FILENO, text.data(), text.size());
}

const std::string& CommandTail() { return command_tail; }

void SetCommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  command_tail = tail;
}

void SetCommandTail(const std::string& tail) { command_tail = tail; }

bool LookupEnvironment(const std::string& name, std::string& value) {
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

CtrlCHandlerFn GetCtrlCVector() { return ctrl_c_vector; }
void SetCtrlCVector(CtrlCHandlerFn handler) { ctrl_c_vector = handler; }

uint8_t GetBreakState() { return break_state; }
void SetBreakState(uint8_t state) { break_state = state; }

bool TakeInterruptSignal() {
  if (!interrupt_pending) return false;
  interrupt_pending = 0;
  return true;
}

void BeginSession() {
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGINT, &OnInterrupt);
  if (!session_active && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
    session_termios = saved_termios;
    // Keys come one byte at a time as typed: RETURN stays CR, the interrupt character is an
    // ordinary byte; output processing is left as it was.
    session_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    session_termios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    session_termios.c_cc[VMIN] = 0;
    session_termios.c_cc[VTIME] = 0;
    session_active = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &session_termios);
  }
  session_begun = 1;
  Handle(SIGTERM, &OnEndingSignal);
  Handle(SIGHUP, &OnEndingSignal);
  Handle(SIGQUIT, &OnEndingSignal);
}

void SetLineInputMode(bool line_mode) {
  if (!session_active) return;
  struct termios mode = session_termios;
  if (line_mode) {
    mode.c_lflag |= ICANON | ECHO | (saved_termios.c_lflag & (ECHOE | ECHOK | ECHOCTL | ECHOKE));
    mode.c_iflag |= ICRNL;
    mode.c_cc[VMIN] = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

void RestoreTerminal() { PutTerminalBack(); }

void EndProcess(int status) {
  if (exiting) _exit(status);  // an end met while the process is already ending
  RestoreTerminal();
  if (end_hook != nullptr) end_hook(status);
  exiting = true;
  std::exit(status);
}

void InstallProcessEndHook(ProcessEndHook hook) { end_hook = hook; }

void InstallPosixServices() {
  InstallClock(&PosixClock());
  InstallKeyboard(&PosixKeyboard());
  InstallFiles(&PosixFiles());
  InstallStdout(&PosixStdout());
}

}  // namespace pixspool::platform
