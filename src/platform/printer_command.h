#pragma once
// A printer command: a program the printer's data is piped to, its standard error kept for the
// cause of a failure, told to give up when it takes no data, reaped when it ends.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace pixspool::platform {

/// A started command. Fixed buffers only: an ending signal's handler may stop it.
struct PrinterCommand {
  static constexpr size_t kErrorTailSize = 1024;  // what its standard error keeps
  pid_t child = -1;    // until it is reaped
  int errors_fd = -1;  // its standard error, non-blocking
  size_t errors_kept = 0;
  char errors[kErrorTailSize];
};

/// Starts `command` (words split at blanks, looked up on PATH) with a non-blocking pipe on its
/// standard input, whose end is stored in `input_fd`, and one on its standard error; its standard
/// output goes to /dev/null. 0, or the error number (an exec that fails is an error here too).
int StartPrinterCommand(const std::string& command, PrinterCommand& started, int& input_fd);
/// Reads what the command has written to its standard error so far, keeping the last bytes.
/// False once it has closed it.
bool DrainErrors(PrinterCommand& command);
/// Reaps the command once it has ended, waiting at most `max_millis` and reading its standard
/// error meanwhile. True when it was reaped; its wait status is in `status` (-1: not seen).
bool AwaitCommand(PrinterCommand& command, long max_millis, int& status);
/// The command is done with: told to give up first when `stop`; its standard error closed.
void ForgetCommand(PrinterCommand& command, bool stop);
/// Tells `child` to give up: SIGTERM, then SIGKILL when it does not end; reaps it when it ends
/// in time. Async-signal-safe.
void StopCommand(pid_t child);
/// How a reaped command ended (`status` from AwaitCommand), then `when`, then the last lines of
/// its standard error on one line: "exited with status 3: lp: no such queue".
std::string CommandEnd(const PrinterCommand& command, int status, const char* when);
/// `command` with its words joined by single blanks, as the causes of failures name it.
std::string TrimmedCommand(const std::string& command);

}  // namespace pixspool::platform
