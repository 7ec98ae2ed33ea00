#pragma once
// A Status read the way the older tests read a flag and a cause.
#include <string>

#include "platform/status.h"

namespace pixspool::testing {

/// True for success; the failure's cause (empty on success) in `cause`.
inline bool Answer(const platform::Status& status, std::string& cause) {
  cause = status.cause;
  return status.Ok();
}

}  // namespace pixspool::testing
