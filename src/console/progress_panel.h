#pragma once
// The panel on rows 21 to 24 while a dump runs, and the closing ABORTED! or DONE!, drawn
// through the firmware; the holds are on its terminal's clock.
#include <string_view>

#include "console/firmware.h"

namespace pixspool::console {

/// Rows 21 to 24: `warning_line` (69 blanks, or the disk-space warning), the bar with "Percent
/// done =", a blank row and the key hint.
void ShowProgressPanel(Firmware& firmware, std::string_view warning_line);
/// Writes `percent` (0 up to 100) with one decimal, halves rounded up, right-aligned in
/// columns 45 to 49 of row 22 (characters only).
void ShowProgress(Firmware& firmware, double percent);
/// ABORTED! in plain cells, then a 2.5-second hold.
void ShowAborted(Firmware& firmware);
/// DONE! inside the bar, then a 2.5-second hold.
void ShowDone(Firmware& firmware);

}  // namespace pixspool::console
