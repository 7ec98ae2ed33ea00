#pragma once
// The end of the process, with the terminal put back first.
#include <string>

namespace pixspool::platform {

/// Run in place of ending the process. Tests install one that throws, so a whole run can be
/// driven in-process.
using ProcessEndHook = void (*)(int status);
/// Ends the process with `status` after putting the terminal back and then writing `cause`, when
/// not empty, as one line on standard error (or runs the installed hook).
[[noreturn]] void EndProcess(int status, const std::string& cause = "");
/// Makes `hook` run at EndProcess; nullptr: the process ends.
void InstallProcessEndHook(ProcessEndHook hook);

}  // namespace pixspool::platform
