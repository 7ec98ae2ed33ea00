// How an I/O result prints.
#include "platform/io_result.h"

#include <ostream>

namespace pixspool::platform {

std::ostream& operator<<(std::ostream& out, const IoResult& result) {
  out << result.error;
  if (!result.cause.empty()) out << " (" << result.cause << ")";
  return out;
}

}  // namespace pixspool::platform
