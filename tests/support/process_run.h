#pragma once
// A shell command line run to its end for tests, the one way they do it: its exit status and
// what it wrote.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pixspool::testing {

/// How a command line ended: its exit status (-1 when it did not exit) and its standard output.
struct CommandRun {
  int status = -1;
  std::string output;
};

/// Runs `command` through the shell and reads its standard output to the end.
inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

/// What `command` writes to its standard output.
inline std::string Run(const std::string& command) { return RunCommand(command).output; }

/// Runs `command` with its standard error joined to its output; its exit status, what it wrote
/// in `output`.
inline int RunShell(const std::string& command, std::string* output = nullptr) {
  CommandRun run = RunCommand(command + " 2>&1");
  if (output != nullptr) *output = std::move(run.output);
  return run.status;
}

}  // namespace pixspool::testing
