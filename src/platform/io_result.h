#pragma once
// The result of an I/O operation: its status and, on failure, its cause, carried together.
#include <iosfwd>
#include <string>
#include <utility>

namespace pixspool::platform {

struct IoResult {
  /// Success.
  IoResult() = default;
  /// A failure with error number `error` (an errno value; 0 is success) and, when known, one line
  /// naming what failed and why.
  IoResult(int error, std::string cause = "") : error(error), cause(std::move(cause)) {}

  /// True for success.
  bool Ok() const { return error == 0; }
  /// Compares the status only.
  friend bool operator==(const IoResult& result, int number) { return result.error == number; }

  int error = 0;      // 0 for success, otherwise an errno value
  std::string cause;  // what failed and the system's text for why; empty when nothing is known
};

/// Prints the status and the cause (for test failures).
std::ostream& operator<<(std::ostream& out, const IoResult& result);

}  // namespace pixspool::platform
