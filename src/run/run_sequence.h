#pragma once
// The run from start to end, the run state the other modules share, and every end of the program.
#include <cstdint>
#include <string>

namespace pixspool {

/// Row 21 of the progress panel: 69 blanks, or the disk-space warning.
extern std::string WarningLine;
/// 2 at high resolution, 1 at medium.
extern int16_t ResolutionShift;
/// Set by a scan when the user stopped the output with EXIT or CANCEL.
extern bool Aborted;
/// The key code that ended the options screen: 1 begin output, 11 or 15 quit.
extern uint16_t MenuKey;
/// The expected size of the output file, in kilobytes of 1024 bytes.
extern double SizeEstimate;

/// The whole run; never returns (every end goes through platform::EndProcess).
[[noreturn]] void RunPixspool();

/// The end taken when a write to OutputFile fails: the disk-full messages, status 1. Never returns;
/// OutputFile is neither closed nor deleted.
[[noreturn]] void FatalWriteError();

/// The end taken for a -d time that is not a number from 0 to 30: its messages, status 1.
[[noreturn]] void EndInvalidPreviewTime();

/// Run when Ctrl-C is typed or SIGINT arrives: only empties the keyboard buffer.
void CtrlCHandler();

/// Writes one line and CR LF to standard output.
void WriteLine(const std::string& text);

}  // namespace pixspool
