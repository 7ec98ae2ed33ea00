#pragma once
// pixprint's output, written only once it is whole: to standard output, or to a file that is
// replaced in one step, so that a failed run leaves no partial file behind.
#include <cstdint>
#include <string>
#include <vector>

namespace pixspool::pixprint {

/// Writes `bytes` to `path` ("-" or "": standard output). A regular file (or a new one) is
/// written beside its place under a temporary name and renamed over it once written; a device
/// or a FIFO is written directly; a symbolic link stays one, the file it leads to replaced. 0, or the error number of the failing call (nothing left
/// behind under the temporary name).
int WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pixspool::pixprint
