#pragma once
// The interactive dump's observer: the progress panel, and between bands the 200 ms pause in
// which EXIT or CANCEL stops the output.
#include <string>

#include "capture/dump.h"
#include "console/firmware.h"

namespace pixspool {

class ProgressPanelObserver final : public DumpObserver {
 public:
  /// The panel, drawn through `firmware`, shows `warning_line` on row 21 (69 blanks, or the
  /// disk-space warning).
  ProgressPanelObserver(Firmware& firmware, const std::string& warning_line)
      : firmware_(firmware), warning_line_(warning_line) {}
  /// Draws the progress panel.
  void DumpBegins() override;
  /// AbortRequested: pauses 200 ms, then true when EXIT or CANCEL was pressed.
  bool StopRequested() override;
  /// Shows the percentage on the panel.
  void ShowPercent(double percent) override;

 private:
  Firmware& firmware_;
  const std::string& warning_line_;
};

}  // namespace pixspool
