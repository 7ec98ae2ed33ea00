// The interactive dump's observer over the progress panel and the abort check, and the abort
// keys watched while a write waits for the printer.
#include "run/progress_observer.h"

#include "console/firmware.h"
#include "console/progress_panel.h"
#include "terminal/keyboard.h"

namespace pixspool {

void ProgressPanelObserver::DumpBegins() { ShowProgressPanel(warning_line_); }

bool ProgressPanelObserver::StopRequested() { return AbortRequested(); }

void ProgressPanelObserver::ShowPercent(double percent) { ShowProgress(percent); }

int AbortKeyWatch::Descriptor() { return platform::TheKeyboard().InputDescriptor(); }

bool AbortKeyWatch::GivesUp() { return AbortKeyAmongWaiting(); }

}  // namespace pixspool
