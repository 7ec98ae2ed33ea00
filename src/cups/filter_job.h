#pragma once
// What every PIXSPOOL CUPS filter does alike: its process set up for the scheduler, the PPD read
// within a size limit, the copies argument, and ERROR: lines kept short and free of control
// characters.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "printer_language/byte_sink.h"

namespace pixspool::cups {

/// The largest PPD a filter reads (the printers' own are a few kilobytes).
inline constexpr size_t kPpdLimit = 1 << 20;
/// The most copies a job may ask for (the scheduler's own default limit).
inline constexpr long kMaxCopies = 9999;
/// The longest ERROR: line a filter writes, in bytes, its newline not counted.
inline constexpr size_t kErrorLineLimit = 300;

/// Sets the filter's process up, first thing in main: standard error unbuffered (the scheduler
/// reads its lines as they come), a closed output a failed write rather than SIGPIPE, and, when
/// `note_cancel`, the scheduler's cancel (SIGTERM) noted for CancelAsked() with no SA_RESTART,
/// so that a read waiting for input returns.
void SetUpFilterProcess(bool note_cancel);
/// True once the scheduler has cancelled the job (after SetUpFilterProcess(true)).
bool CancelAsked();

/// The PPD named by the environment's PPD variable into `text` (unset or empty: `text` empty).
/// A failure ("cannot read the PPD file NAME: CAUSE", with the system's error number where there
/// is one) when it cannot be read whole or is larger than `kPpdLimit`; never reads more than
/// `kPpdLimit` + 1 bytes of it.
platform::Status ReadJobPpd(std::string& text);

/// The filter's copies argument as a number from 1 to `kMaxCopies`, blanks around it allowed.
/// A failure naming the value when it is not one (`copies` then unchanged).
platform::Status ParseCopies(const char* argument, long& copies);

/// Writes all `count` bytes of `bytes` to standard output, the printer stream (a write cut
/// short is continued). Success, or the failed write's error number and the system's text.
platform::Status WriteStream(const void* bytes, size_t count);

/// `text` as one line of at most `limit` bytes: control characters and DEL shown as C escapes
/// (\n, \t, \x1b ...), a longer text cut at a character's start and ended with "...".
std::string ShownLine(std::string_view text, size_t limit);

/// Writes "ERROR: message" to standard error as one line of at most `kErrorLineLimit` bytes
/// (`ShownLine`); returns 1, the filters' failure status.
int ReportError(std::string_view message);

/// Only inside a `catch`: reports the exception being handled as one ERROR: line naming its
/// cause; returns 1. The filters' last catch in `main`, so that none ends by an abort.
int ReportCurrentException();

}  // namespace pixspool::cups
