// How a status prints.
#include "platform/status.h"

#include <ostream>

namespace pixspool::platform {

std::ostream& operator<<(std::ostream& out, const Status& result) {
  out << result.error;
  if (!result.cause.empty()) out << " (" << result.cause << ")";
  return out;
}

}  // namespace pixspool::platform
