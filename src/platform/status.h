#pragma once
// The result of an operation that can fail: its status and, on failure, its cause, carried together.
#include <iosfwd>
#include <string>
#include <utility>

namespace pixspool::platform {

/// Success, or a failure with its error number (an errno value, when the system gave one) and the
/// line that names what failed and why. Every operation below a program's top that can fail
/// returns one; only the top turns a failure into messages and an exit status.
class Status {
 public:
  /// Success.
  Status() = default;
  /// A failure with error number `error` (an errno value; 0 is success) and, when known, one line
  /// naming what failed and why.
  Status(int error, std::string cause = "")
      : failed_(error != 0), error(error), cause(std::move(cause)) {}
  /// A failure the system gave no error number for, named by `cause`.
  static Status Failure(std::string cause) {
    Status failure;
    failure.failed_ = true;
    failure.cause = std::move(cause);
    return failure;
  }

  /// Success for 0; otherwise a failure with error number `error` and the system's text for it.
  static Status FromErrno(int error);

  /// True for success.
  bool Ok() const { return !failed_; }
  /// This status with `prefix` put before its cause; a success stays one, a failure keeps its number.
  Status Prefixed(const std::string& prefix) const {
    Status prefixed = *this;
    if (failed_) prefixed.cause = prefix + cause;
    return prefixed;
  }
  /// Compares the error number only.
  friend bool operator==(const Status& result, int number) { return result.error == number; }

 private:
  bool failed_ = false;

 public:
  int error = 0;      // 0 for success or a failure without a number, otherwise an errno value
  std::string cause;  // what failed and why; empty when nothing is known
};

/// Prints the status and the cause (for test failures).
std::ostream& operator<<(std::ostream& out, const Status& result);

}  // namespace pixspool::platform
