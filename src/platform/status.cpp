// How a status prints.
#include "platform/status.h"

#include <cstring>
#include <ostream>

namespace pixspool::platform {

Status Status::FromErrno(int error) {
  if (error == 0) return {};
  return Status(error, std::strerror(error));
}

// The number is printed even when it says nothing: Failure("no paper") prints "0 (no paper)",
// while plain success prints "0" alone.
std::ostream& operator<<(std::ostream& out, const Status& result) {
  out << result.error;
  if (!result.cause.empty()) out << " (" << result.cause << ")";
  return out;
}

}  // namespace pixspool::platform
