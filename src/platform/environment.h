#pragma once
// The environment variables the program and its stand-ins read.
// Abstract so tests can set variables without changing the environment of the test process.
#include <string>

namespace pixspool::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  /// The value of the variable called exactly `name` into `value`; false when it is not set.
  virtual bool Lookup(const std::string& name, std::string& value) = 0;
};

/// The environment of the process.
class ProcessEnvironment final : public Environment {
 public:
  bool Lookup(const std::string& name, std::string& value) override;
};

}  // namespace pixspool::platform
