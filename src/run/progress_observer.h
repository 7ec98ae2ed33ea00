#pragma once
// The interactive dump's observer: the progress panel, and between bands the 200 ms pause in
// which EXIT or CANCEL stops the output; the same keys while a write waits for the printer.
#include <string>

#include "capture/dump.h"
#include "platform/dos_files.h"

namespace pixspool {

class ProgressPanelObserver final : public DumpObserver {
 public:
  /// The panel shows `warning_line` on row 21 (69 blanks, or the disk-space warning).
  explicit ProgressPanelObserver(const std::string& warning_line) : warning_line_(warning_line) {}
  /// Draws the progress panel.
  void DumpBegins() override;
  /// AbortRequested: pauses 200 ms, then true when EXIT or CANCEL was pressed.
  bool StopRequested() override;
  /// Shows the percentage on the panel.
  void ShowPercent(double percent) override;

 private:
  const std::string& warning_line_;
};

/// While a write waits for the printer to take data, the keyboard is still read: EXIT or CANCEL
/// gives the wait up (any other key is dropped, as between bands).
class AbortKeyWatch final : public platform::WaitWatch {
 public:
  /// The keyboard's descriptor, while it has one.
  int Descriptor() override;
  /// AbortKeyAmongWaiting.
  bool GivesUp() override;
};

}  // namespace pixspool
