// The POSIX stand-ins installed together at start-up.
#include "platform/posix_services.h"

#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "terminal/keyboard.h"
#include "platform/standard_output.h"

namespace pixspool::platform {

// Installs the environment before the time scale is looked up and the clock built from it. Clock
// and files are function statics, so the installed pointers outlive the call and a repeated call
// keeps the first scale.
void InstallPosixServices() {
  InstallEnvironment(&PosixEnvironment());
  std::string time_scale;
  LookupEnvironment(kTimeScaleVariable, time_scale);
  static LocalClock clock(ParseTimeScale(time_scale));
  InstallClock(&clock);
  InstallKeyboard(&PosixKeyboard());
  static PosixDosFiles files(PosixEnvironment());
  InstallFiles(&files);
  InstallStdout(&PosixStdout());
}

}  // namespace pixspool::platform
