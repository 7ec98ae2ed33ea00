// The interactive dump's observer over the progress panel and the abort check.
#include "run/progress_observer.h"

#include "console/progress_panel.h"

namespace pixspool {

void ProgressPanelObserver::DumpBegins() { ShowProgressPanel(firmware_, warning_line_); }

bool ProgressPanelObserver::StopRequested() { return firmware_.AbortRequested(); }

void ProgressPanelObserver::ShowPercent(double percent) { ShowProgress(firmware_, percent); }

}  // namespace pixspool
