// The program's entry: sets up the Linux stand-ins for the Rainbow and DOS, then runs.
#include "platform/emulated_option.h"
#include "platform/process.h"
#include "platform/terminal_console.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  using namespace pixspool;
  platform::SetCommandTail(argc, argv);
  platform::BeginSession();
  platform::InstallPosixServices();
  platform::InstallTerminalConsole();
  platform::InstallEmulatedOption();
  RunPixspool();  // every end goes through platform::EndProcess
}
