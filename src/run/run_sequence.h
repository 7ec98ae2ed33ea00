#pragma once
// The run from start to end, and every end of the program.
#include <cstdint>
#include <string>

#include "platform/io_result.h"

namespace pixspool {

/// The whole run; never returns (every end goes through platform::EndProcess).
[[noreturn]] void RunPixspool();

/// The end taken when a write to the output `name` fails: the disk-full messages, status 1, and
/// the failure's cause on standard error once the terminal is put back. Never returns; the output
/// is neither closed nor deleted.
[[noreturn]] void FatalWriteError(const std::string& name, const platform::IoResult& failure = {});

/// The end taken for a -d time that is not a number from 0 to 30: its messages, status 1.
[[noreturn]] void EndInvalidPreviewTime();

/// Run when Ctrl-C is typed or SIGINT arrives: only empties the keyboard buffer.
void CtrlCHandler();

/// Writes one line and CR LF to standard output.
void WriteLine(const std::string& text);

}  // namespace pixspool
