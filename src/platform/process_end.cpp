// The end of the process.
#include "platform/process_end.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/standard_output.h"

namespace pixspool::platform {

void ProcessEnd::End(int status, const std::string& cause) {
  if (exiting_) _exit(status);  // an end met while the process is already ending
  if (restore_ != nullptr) restore_();
  if (!cause.empty()) ReportError(cause);
  if (instead_ != nullptr) instead_(status);
  exiting_ = true;
  std::exit(status);
}

}  // namespace pixspool::platform
