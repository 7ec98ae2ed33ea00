// The POSIX stand-ins installed together at start-up.
#include "platform/posix_services.h"

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "terminal/keyboard.h"
#include "platform/standard_output.h"

namespace pixspool::platform {

void InstallPosixServices() {
  InstallEnvironment(&PosixEnvironment());
  InstallClock(&PosixClock());
  InstallKeyboard(&PosixKeyboard());
  static PosixDosFiles files(PosixEnvironment());
  InstallFiles(&files);
  InstallStdout(&PosixStdout());
}

}  // namespace pixspool::platform
