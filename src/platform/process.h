#pragma once
// The process around the program: the command tail, the environment, standard output and error,
// the Ctrl-C and Ctrl-Break stand-ins, the terminal settings, and the end of the process.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixspool::platform {

/// Standard output. Abstract so that the console's screen model can follow what is written and
/// tests can capture it.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  /// Writes the bytes in order, at once. A failure ends the process (status 2) with one line on
  /// standard error; it never comes back to the caller.
  virtual void Write(const char* bytes, size_t count) = 0;
  /// The terminal itself showed these bytes (the echo of line input); nothing is written.
  virtual void NoteEcho(const char* /*bytes*/, size_t /*count*/) {}
  /// The size of the terminal the bytes go to; false when they go to no terminal, or one that
  /// does not tell its size.
  virtual bool WindowSize(int& /*rows*/, int& /*columns*/) { return false; }
};

StandardOutput& Stdout();
void InstallStdout(StandardOutput* out);
/// The process's own standard output (file descriptor 1), checked on every write.
StandardOutput& PosixStdout();

/// Writes one line to standard error (a line end is added). Failures are ignored.
void ReportError(const std::string& line);

/// The command line after the program name: the arguments joined with single blanks.
const std::string& CommandTail();
void SetCommandTail(int argc, char** argv);
void SetCommandTail(const std::string& tail);

/// Exact-name lookup in the environment; false when the variable is not set.
bool LookupEnvironment(const std::string& name, std::string& value);

/// The Ctrl-C "vector": the handler run when Ctrl-C is typed or SIGINT arrives. It runs in the
/// program's own context (from the keyboard's reading), never inside a signal handler.
using CtrlCHandlerFn = void (*)();
CtrlCHandlerFn GetCtrlCVector();
void SetCtrlCVector(CtrlCHandlerFn handler);

/// The Ctrl-Break checking state (0 off, 1 on). Kept for the run's save and restore.
uint8_t GetBreakState();
void SetBreakState(uint8_t state);

/// Takes the terminal for the run: saves its settings, switches it to unbuffered input without
/// echo, ignores SIGPIPE, and makes SIGTERM, SIGHUP and SIGQUIT put the terminal back and end
/// the process with status 128 + the signal number.
void BeginSession();
/// True once for each SIGINT that arrived since the last call (the keyboard turns it into a Ctrl-C).
bool TakeInterruptSignal();
/// Switches the terminal taken by BeginSession to line input with echo (true) or back to the run's
/// unbuffered input (false). Nothing happens when BeginSession found no terminal.
void SetLineInputMode(bool line_mode);
/// Puts back the terminal settings found by BeginSession (cursor shown, normal rendition).
void RestoreTerminal();

/// Ends the process with `status` after putting the terminal back. Tests install a hook that
/// throws instead, so a whole run can be driven in-process.
using ProcessEndHook = void (*)(int status);
[[noreturn]] void EndProcess(int status);
void InstallProcessEndHook(ProcessEndHook hook);

/// Installs the POSIX clock, keyboard, files and standard output.
void InstallPosixServices();

}  // namespace pixspool::platform
