#pragma once
// The POSIX stand-ins installed together at start-up.

namespace pixspool::platform {

/// Installs the POSIX environment, clock, keyboard, files and standard output.
void InstallPosixServices();

}  // namespace pixspool::platform
