#pragma once
// The one loop that writes a whole buffer to a file descriptor.
#include <cstddef>

namespace pixspool::platform {

/// Writes all `count` bytes of `bytes` to `fd`, again after a signal; 0, or the error number of
/// the write that failed (EIO for a write that took nothing, which would otherwise be tried for
/// ever; EAGAIN when a non-blocking descriptor has no room). Async-signal-safe.
int WriteAll(int fd, const void* bytes, size_t count);

}  // namespace pixspool::platform
