// The interactive dump's observer over the progress panel and the abort check.
#include "run/progress_observer.h"

#include "console/firmware.h"
#include "console/progress_panel.h"

namespace pixspool {

void ProgressPanelObserver::DumpBegins() { ShowProgressPanel(warning_line_); }

bool ProgressPanelObserver::StopRequested() { return AbortRequested(); }

void ProgressPanelObserver::ShowPercent(double percent) { ShowProgress(percent); }

}  // namespace pixspool
