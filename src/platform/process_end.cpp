// The end of the process.
#include "platform/process_end.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/standard_output.h"
#include "terminal/terminal_session.h"

namespace pixspool::platform {
namespace {
ProcessEndHook end_hook = nullptr;
bool exiting = false;
}  // namespace

void EndProcess(int status, const std::string& cause) {
  if (exiting) _exit(status);  // an end met while the process is already ending
  RestoreTerminal();
  if (!cause.empty()) ReportError(cause);
  if (end_hook != nullptr) end_hook(status);
  exiting = true;
  std::exit(status);
}

void InstallProcessEndHook(ProcessEndHook hook) { end_hook = hook; }

}  // namespace pixspool::platform
