#pragma once
// How a program's top ends on a failure it did not expect: an exception in one line, and running
// out of memory where the C++ library could not even make the exception.
#include <string_view>

namespace pixspool::platform {

/// Makes std::terminate with no exception in hand (the C++ library could not make a failed
/// allocation's exception) end the process as running out of memory: `restore` run when not null,
/// `tag` followed by "out of memory" and a newline on standard error, exit status `status`. With an
/// exception in hand it still aborts. `tag` longer than 64 bytes is cut; call once, at the top.
void EndOutOfMemoryOnTerminate(std::string_view tag, int status, void (*restore)() = nullptr);

/// Only inside a `catch`: writes `tag`, the exception's words (CurrentExceptionText) and a newline
/// to standard error; returns `status`.
int ReportCurrentException(std::string_view tag, int status);

}  // namespace pixspool::platform
