// The environment of the process.
#include "platform/environment.h"

#include <cstdlib>

namespace pixspool::platform {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  bool Lookup(const std::string& name, std::string& value) override {
    const char* found = std::getenv(name.c_str());
    if (found == nullptr) return false;
    value = found;
    return true;
  }
};

}  // namespace

Environment& PosixEnvironment() {
  static ProcessEnvironment environment;
  return environment;
}

bool LookupEnvironment(const std::string& name, std::string& value) {
  return TheEnvironment().Lookup(name, value);
}

}  // namespace pixspool::platform
