// The one place that holds each installed platform service.
#include <cassert>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "terminal/firmware_console.h"
#include "terminal/keyboard.h"
#include "terminal/monitor_view.h"
#include "board/ports.h"
#include "platform/standard_output.h"

namespace pixspool::platform {
namespace {
// Keeps one process-wide pointer for each service and hands it out to callers. An install function
// only stores the pointer it is given, replacing the one before, and nothing here deletes a
// service, so the object must live as long as it is used. The accessors that return a reference go
// through Installed, so their service has to be installed before the first use.
PortBus* installed_ports = nullptr;
Clock* installed_clock = nullptr;
Keyboard* installed_keyboard = nullptr;
DosFiles* installed_files = nullptr;
FirmwareConsole* installed_console = nullptr;
StandardOutput* installed_stdout = nullptr;
Environment* installed_environment = nullptr;
MonitorView* installed_monitor = nullptr;  // may stay unset: nothing shows the picture

// The assert is gone in a build with NDEBUG, so installing first is a duty of the caller and not
// something to test for here.
template <typename T>
T& Installed(T* service) {
  assert(service != nullptr && "platform service used before it was installed");
  return *service;
}
}  // namespace

PortBus& Ports() { return Installed(installed_ports); }
void InstallPorts(PortBus* bus) { installed_ports = bus; }
Clock& SystemClock() { return Installed(installed_clock); }
void InstallClock(Clock* clock) { installed_clock = clock; }
Keyboard& TheKeyboard() { return Installed(installed_keyboard); }
void InstallKeyboard(Keyboard* keyboard) { installed_keyboard = keyboard; }
DosFiles& Files() { return Installed(installed_files); }
void InstallFiles(DosFiles* files) { installed_files = files; }
FirmwareConsole& Firmware() { return Installed(installed_console); }
void InstallFirmwareConsole(FirmwareConsole* console) { installed_console = console; }
StandardOutput& Stdout() { return Installed(installed_stdout); }
void InstallStdout(StandardOutput* out) { installed_stdout = out; }
Environment& TheEnvironment() { return Installed(installed_environment); }
void InstallEnvironment(Environment* environment) { installed_environment = environment; }
// Returned as a pointer without the check, so callers must handle nullptr.
MonitorView* InstalledMonitor() { return installed_monitor; }
void InstallMonitor(MonitorView* monitor) { installed_monitor = monitor; }

}  // namespace pixspool::platform
