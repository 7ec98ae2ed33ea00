#pragma once
// Standard output, where the program writes its screen and messages, and standard error.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/process_end.h"

namespace pixspool::platform {

/// Standard output. Abstract so that the console's screen model can follow what is written and
/// tests can capture it.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  /// Writes the bytes in order, at once. A failure ends the process (status 2) with one line on
  /// standard error, the open files handed on first as at an ending signal
  /// (SaveFilesAtEndingSignal); it never comes back to the caller.
  virtual void Write(const char* bytes, size_t count) = 0;
  /// The terminal itself showed these bytes (the echo of line input); nothing is written.
  virtual void NoteEcho(const char* /*bytes*/, size_t /*count*/) {}
  /// The size of the terminal the bytes go to; false when they go to no terminal, or one that
  /// does not tell its size.
  virtual bool WindowSize(int& /*rows*/, int& /*columns*/) { return false; }
  /// From now on a write into a pipe whose reader has gone ends the process with `status` and no
  /// message, as a Unix tool ends when its reader has read enough (`pixspool -h | head -1`).
  virtual void EndQuietlyAtClosedPipe(int /*status*/) {}
};

/// The process's own standard output (file descriptor 1), checked on every write: a failed
/// write ends the process through `end`.
std::unique_ptr<StandardOutput> MakeProcessStandardOutput(ProcessEnd& end);

/// Writes one line to standard error (a line end is added). Failures are ignored.
void ReportError(const std::string& line);

}  // namespace pixspool::platform
