#pragma once
// Files and devices by DOS name, and the free space of a drive.
// Abstract so tests can keep the output in memory or make any operation fail. No operation waits
// without limit: a device, FIFO or printer command that takes no data for PIXSPOOL_PRINTER_TIMEOUT
// seconds (30 unless set) fails the write, and a printer command gets as long to end at the close.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/status.h"

namespace pixspool::platform {

/// What a write that waits for a device or a printer command to take data watches meanwhile,
/// so that the wait can be given up (from the keyboard). Abstract so that the run decides what
/// gives it up.
class WaitWatch {
 public:
  virtual ~WaitWatch() = default;
  /// The descriptor whose input may give the wait up; -1 for none now.
  virtual int Descriptor() = 0;
  /// Called when the descriptor has input: takes it; true when the wait is to be given up.
  virtual bool GivesUp() = 0;
};

class DosFiles {
 public:
  virtual ~DosFiles() = default;
  /// Creates `name` (an existing file is emptied) or opens the device it names ("PRN" is the
  /// printer); stores a handle in `handle` on success. Never prompts, never ends the program.
  virtual Status Create(const std::string& name, int& handle) = 0;
  /// Writes `count` bytes. A device (and the printer, whatever it is) gets them at once; a disk
  /// file through a buffer that is handed on when full and at closing, so a disk error may surface
  /// on a later write or the close. A printer command that times out or stops reading is told to
  /// give up and reaped.
  virtual Status Write(int handle, const uint8_t* bytes, size_t count) = 0;
  /// Hands on what is buffered and closes. For a printer command, its non-zero exit is a failure.
  virtual Status Close(int handle) = 0;
  /// Free space, in kilobytes of 1024 bytes, of the file system that holds the DOS name `name`.
  virtual double FreeKilobytes(const std::string& name) = 0;
  /// From now on a write that waits for a device or a printer command to take data, and a close
  /// that waits for a printer command to end, watch `watch` too (nullptr: nothing); when it gives
  /// the wait up, the write or the close fails with ECANCELED, a printer command told to give up
  /// first, so that it does not print a part as a whole.
  virtual void WatchDuringWaits(WaitWatch* /*watch*/) {}
};

/// Files and devices of the POSIX system; "PRN" is the printer PIXSPOOL_PRINTER names in
/// `environment` (a path, or "|command"; "|lp -o raw" unless set). A printer command's standard
/// output is dropped and its standard error kept for the cause of a failure. A failure's cause
/// names what failed and the system's error text, or how a printer command ended and the last
/// lines of its standard error. A terminal device (a serial printer's line) is written without
/// its output processing, LF as LF, and gets its settings back at the close. One at a time: an
/// ending signal hands on what it holds.
class PosixDosFiles final : public DosFiles {
 public:
  explicit PosixDosFiles(Environment& environment);
  ~PosixDosFiles() override;
  PosixDosFiles(const PosixDosFiles&) = delete;
  PosixDosFiles& operator=(const PosixDosFiles&) = delete;

  Status Create(const std::string& name, int& handle) override;
  Status Write(int handle, const uint8_t* bytes, size_t count) override;
  Status Close(int handle) override;
  double FreeKilobytes(const std::string& name) override;
  void WatchDuringWaits(WaitWatch* watch) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// PIXSPOOL_PRINTER_TIMEOUT: a whole number of seconds from 1 to 86400; unset or anything else, 30.
int PrinterTimeoutSeconds(Environment& environment);

/// For an ending signal: tells each printer command of the PosixDosFiles whose input is not
/// complete to give up (SIGTERM, then SIGKILL), before its pipe closes, and hands on what its disk
/// buffers hold, so every write made before the signal is in its file. Async-signal-safe.
void SaveFilesAtEndingSignal();

}  // namespace pixspool::platform
