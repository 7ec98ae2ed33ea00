#pragma once
// The panel on rows 21 to 24 while a dump runs, and the closing ABORTED! or DONE!.

namespace pixspool {

void ShowProgressPanel();
/// Writes `percent` (0 up to 100) with one decimal, halves rounded up, right-aligned in
/// columns 45 to 49 of row 22 (characters only).
void ShowProgress(double percent);
/// ABORTED! in plain cells, then a 2.5-second hold.
void ShowAborted();
/// DONE! inside the bar, then a 2.5-second hold.
void ShowDone();

}  // namespace pixspool
