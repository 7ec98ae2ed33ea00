// The interactive dump's observer over the progress panel and the abort check.
#include "run/progress_observer.h"

#include "console/progress_panel.h"

namespace pixspool::run {

void ProgressPanelObserver::DumpBegins() { console::ShowProgressPanel(firmware_, warning_line_); }

bool ProgressPanelObserver::StopRequested() { return firmware_.AbortRequested(); }

void ProgressPanelObserver::ShowPercent(double percent) {
  console::ShowProgress(firmware_, percent);
}

}  // namespace pixspool::run
