#pragma once
// The end of the process: what must be put back first, and the cause on standard error.
#include <string>

namespace pixspool::platform {

class ProcessEnd {
 public:
  /// Run first at every end (main passes the terminal's restore).
  using Restore = void (*)();
  /// Run in place of ending the process. Tests pass one that throws, so a whole run can be
  /// driven in-process.
  using Instead = void (*)(int status);

  /// `restore` and `instead` may be nullptr: nothing to put back; the process ends.
  explicit ProcessEnd(Restore restore = nullptr, Instead instead = nullptr)
      : restore_(restore), instead_(instead) {}
  ProcessEnd(const ProcessEnd&) = delete;
  ProcessEnd& operator=(const ProcessEnd&) = delete;

  /// Ends the process with `status` after running the restore and then writing `cause`, when not
  /// empty, as one line on standard error (or runs `instead`).
  [[noreturn]] void End(int status, const std::string& cause = "");

 private:
  Restore restore_;
  Instead instead_;
  bool exiting_ = false;
};

}  // namespace pixspool::platform
