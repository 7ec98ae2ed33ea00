// The process around the program on POSIX.
#include "platform/process.h"

namespace pixspool::platform {
StandardOutput& PosixStdout() { static class : public StandardOutput { void Write(const char*, size_t) override {} } out; return out; }
void ReportError(const std::string&) {}
const std::string& CommandTail() { static std::string tail; return tail; }
void SetCommandTail(int, char**) {}
void SetCommandTail(const std::string&) {}
bool LookupEnvironment(const std::string&, std::string&) { return false; }
CtrlCHandlerFn GetCtrlCVector() { return nullptr; }
void SetCtrlCVector(CtrlCHandlerFn) {}
uint8_t GetBreakState() { return 0; }
void SetBreakState(uint8_t) {}
void BeginSession() {}
void RestoreTerminal() {}
void EndProcess(int status) { for (;;) { (void)status; } }
void InstallProcessEndHook(ProcessEndHook) {}
void InstallPosixServices() {}
}  // namespace pixspool::platform
