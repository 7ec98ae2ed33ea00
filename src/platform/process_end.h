#pragma once
// The end of the process, with the terminal put back first.

namespace pixspool::platform {

/// Run in place of ending the process. Tests install one that throws, so a whole run can be
/// driven in-process.
using ProcessEndHook = void (*)(int status);
/// Ends the process with `status` after putting the terminal back (or runs the installed hook).
[[noreturn]] void EndProcess(int status);
/// Makes `hook` run at EndProcess; nullptr: the process ends.
void InstallProcessEndHook(ProcessEndHook hook);

}  // namespace pixspool::platform
