#pragma once
// Runs a piece of a test in a child process, so that what it changes (signals, standard input,
// the terminal) stays out of the test program; the child reports back in words.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace pixspool::testing {

/// Runs `body` in a child; what it returns is its complaint ("" when all was well), plus a note
/// when the child did not end normally.
inline std::string InChild(const std::function<std::string()>& body) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    std::string complaint = body();
    ssize_t n = write(report[1], complaint.data(), complaint.size());
    (void)n;
    _exit(0);
  }
  close(report[1]);
  std::string complaint;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) complaint.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) complaint += " (the child ended abnormally)";
  return complaint;
}

}  // namespace pixspool::testing
