#pragma once
// The help text of -h.

namespace pixspool {

/// Writes the help text to standard output from the cursor's position, CR LF after every line.
void WriteHelpText();

}  // namespace pixspool
