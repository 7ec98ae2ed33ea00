// Files and devices by DOS name on POSIX.
#include "platform/dos_files.h"

namespace pixspool::platform {
std::string ResolveDosName(const std::string& name) { return name; }
}  // namespace pixspool::platform
