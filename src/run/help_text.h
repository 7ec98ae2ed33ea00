#pragma once
// The help text of -h.
#include "platform/standard_output.h"

namespace pixspool::run {

/// Writes the help text to `out` from the cursor's position, CR LF after every line.
void WriteHelpText(platform::StandardOutput& out);

}  // namespace pixspool::run
