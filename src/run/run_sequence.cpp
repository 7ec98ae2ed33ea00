#include "run/run_sequence.h"

#include "platform/process.h"

namespace pixspool {
std::string WarningLine;
int16_t ResolutionShift = 2;
bool Aborted = false;
uint16_t MenuKey = 0;
double SizeEstimate = 0;
void RunPixspool() { platform::EndProcess(0); }
void FatalWriteError() { platform::EndProcess(1); }
void CtrlCHandler() {}
void WriteLine(const std::string&) {}
}  // namespace pixspool
