#include "console/progress_panel.h"

namespace pixspool {
void ShowProgressPanel() {}
void ShowProgress(double) {}
void ShowAborted() {}
void ShowDone() {}
}  // namespace pixspool
