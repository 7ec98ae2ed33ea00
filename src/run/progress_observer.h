#pragma once
// The interactive dump's observer: the progress panel, and between bands the 200 ms pause in
// which EXIT or CANCEL stops the output; the same keys while a write waits for the printer.
#include <string>

#include "console/firmware.h"
#include "dump/dump.h"
#include "platform/dos_files.h"
#include "terminal/keyboard.h"

namespace pixspool::run {

class ProgressPanelObserver final : public dump::DumpObserver {
 public:
  /// The panel, drawn through `firmware`, shows `warning_line` on row 21 (69 blanks, or the
  /// disk-space warning).
  ProgressPanelObserver(console::Firmware& firmware, const std::string& warning_line)
      : firmware_(firmware), warning_line_(warning_line) {}
  /// Draws the progress panel.
  void DumpBegins() override;
  /// AbortRequested: pauses 200 ms, then true when EXIT or CANCEL was pressed.
  bool StopRequested() override;
  /// Shows the percentage on the panel.
  void ShowPercent(double percent) override;

 private:
  console::Firmware& firmware_;
  const std::string& warning_line_;
};

/// While a write waits for the printer to take data, the keyboard is still read: EXIT or CANCEL
/// gives the wait up (any other key is dropped, as between bands).
class AbortKeyWatch final : public platform::WaitWatch {
 public:
  /// Watches `keyboard`, whose keys `firmware` reads.
  AbortKeyWatch(terminal::Keyboard& keyboard, console::Firmware& firmware)
      : keyboard_(keyboard), firmware_(firmware) {}
  /// The keyboard's descriptor, while it has one.
  int Descriptor() override { return keyboard_.InputDescriptor(); }
  /// AbortKeyAmongWaiting.
  bool GivesUp() override { return firmware_.AbortKeyAmongWaiting(); }

 private:
  terminal::Keyboard& keyboard_;
  console::Firmware& firmware_;
};

}  // namespace pixspool::run
