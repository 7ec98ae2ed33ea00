#pragma once
// A built program run under a range of address-space limits, to see how it ends when memory
// runs out (a reported failure, never an abort).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"  // Quote

namespace pixspool::testing {

// The sanitizers' run-time reserves terabytes of address space: no such limit applies there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

struct LimitedRun {
  int kilobytes = 0;
  int status = 0;
  std::string last_error_line;  // its standard error's last line
};

/// Runs the shell command `run` in `dir` once for each limit from `from` to `to` kilobytes in
/// steps of `step`, skipping the limits under which the shell command `starts` fails (the program
/// cannot even be loaded); standard output is thrown away.
inline std::vector<LimitedRun> RunUnderMemoryLimits(const std::filesystem::path& dir,
                                                    const std::string& starts,
                                                    const std::string& run, int from, int step,
                                                    int to) {
  const std::string results = (dir / "limited-runs").string();
  const std::string command =
      "cd " + Quote(dir.string()) + " && for kb in $(seq " + std::to_string(from) + " " +
      std::to_string(step) + " " + std::to_string(to) + "); do (ulimit -v $kb; " + starts +
      ") >/dev/null 2>&1 || continue; (ulimit -v $kb; " + run +
      ") >/dev/null 2>limited-err; echo $kb $? \"$(tail -n 1 limited-err)\"; done >" +
      Quote(results) + " 2>/dev/null";
  std::vector<LimitedRun> runs;
  if (std::system(command.c_str()) != 0) return runs;
  std::ifstream in(results);
  LimitedRun one;
  while (in >> one.kilobytes >> one.status) {
    std::getline(in, one.last_error_line);
    if (!one.last_error_line.empty()) one.last_error_line.erase(0, 1);
    runs.push_back(one);
  }
  return runs;
}

}  // namespace pixspool::testing
