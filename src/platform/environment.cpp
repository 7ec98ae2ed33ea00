// The environment of the process.
#include "platform/environment.h"

#include <cstdlib>

namespace pixspool::platform {

bool ProcessEnvironment::Lookup(const std::string& name, std::string& value) {
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

}  // namespace pixspool::platform
