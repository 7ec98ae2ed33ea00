// The interactive dump's observer over the progress panel and the abort check.
#include "run/progress_observer.h"

#include "console/firmware.h"
#include "console/progress_panel.h"
#include "run/run_sequence.h"

namespace pixspool {

void ProgressPanelObserver::DumpBegins() { ShowProgressPanel(WarningLine); }

bool ProgressPanelObserver::StopRequested() { return AbortRequested(); }

void ProgressPanelObserver::ShowPercent(double percent) { ShowProgress(percent); }

}  // namespace pixspool
