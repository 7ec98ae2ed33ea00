// A printer command: started with pipes, its standard error kept, stopped, reaped.
#include "platform/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pixspool::platform {
namespace {

// How many of the last lines of its standard error the cause of a failure quotes.
constexpr int kErrorTailLines = 3;
// A command told to give up gets this long after SIGTERM, and again after SIGKILL.
constexpr int kStopGraceMillis = 1000;
// The pause between two looks at the child: StopCommand gets 1000 / 10 = 100 looks for each
// signal, and AwaitCommand looks again this soon even when no output wakes it.
constexpr int kWaitStepMillis = 10;

long NowMillis() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Async-signal-safe.
void SleepMillis(int millis) {
  struct timespec pause = {0, millis * 1000000L};
  nanosleep(&pause, nullptr);
}

// Splits at runs of blanks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

void ClosePair(int pair[2]) {
  close(pair[0]);
  close(pair[1]);
}

// The last lines of what the command wrote to its standard error, on one line: control
// characters become '?', lines are joined with " / ".
std::string ErrorTail(const PrinterCommand& c) {
  std::vector<std::string> lines;
  std::string line;
  // The step past the last kept byte acts as a line end, so an unfinished last line is quoted too.
  for (size_t i = 0; i <= c.errors_kept; ++i) {
    char ch = i < c.errors_kept ? c.errors[i] : '\n';
    if (ch == '\n' || ch == '\r') {
      size_t end = line.find_last_not_of(' ');
      if (end != std::string::npos) lines.push_back(line.substr(0, end + 1));
      line.clear();
    } else if (ch == '\t') {
      line += ' ';
    } else {
      line += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
    }
  }
  std::string tail;
  size_t first = lines.size() > kErrorTailLines ? lines.size() - kErrorTailLines : 0;
  for (size_t i = first; i < lines.size(); ++i) tail += (i > first ? " / " : "") + lines[i];
  return tail;
}

}  // namespace

// An exec that fails is reported back through a pipe that the exec closes, so a missing command
// is a failure to start here.
int StartPrinterCommand(const std::string& command, PrinterCommand& started, int& input_fd) {
  std::vector<std::string> words = Words(command);
  if (words.empty()) return ENOENT;
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must stay unchanged until the exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int data[2], errors[2], report[2];
  if (pipe2(data, O_CLOEXEC) != 0) return errno;
  if (pipe2(errors, O_CLOEXEC) != 0) {
    int e = errno;
    ClosePair(data);
    return e;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    int e = errno;
    ClosePair(data);
    ClosePair(errors);
    return e;
  }
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    ClosePair(data);
    ClosePair(errors);
    ClosePair(report);
    return e;
  }
  if (pid == 0) {
    // An ignored SIGPIPE and a mask of blocked signals would survive the exec, so the command is
    // given the default action and an empty mask.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(data[0], STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  // The parent must drop the child's ends: with report[1] still open here the read below would
  // never see end of file, and with errors[1] open DrainErrors would never see one.
  close(data[0]);
  close(errors[1]);
  close(report[1]);
  int exec_error = 0;
  ssize_t n;
  do {
    // Waits for the exec: success closes the last write end and gives 0 bytes, failure gives the
    // child's errno.
    n = read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n > 0) {
    close(data[1]);
    close(errors[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return exec_error != 0 ? exec_error : ENOENT;
  }
  // Only the parent's ends become non-blocking: the two ends of a pipe have separate status flags,
  // so the command's own reads and writes still block as usual.
  fcntl(data[1], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  input_fd = data[1];
  started.errors_fd = errors[0];
  started.errors_kept = 0;
  started.child = pid;
  return 0;
}

bool DrainErrors(PrinterCommand& c) {
  if (c.errors_fd < 0) return false;
  char chunk[512];
  // A chunk no larger than the buffer keeps `drop` below from exceeding errors_kept.
  static_assert(sizeof chunk <= PrinterCommand::kErrorTailSize);
  for (;;) {
    ssize_t n = read(c.errors_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      close(c.errors_fd);
      c.errors_fd = -1;
      return false;
    }
    size_t count = static_cast<size_t>(n);
    if (c.errors_kept + count > PrinterCommand::kErrorTailSize) {
      // With 900 bytes kept and 300 new, the oldest 176 go, 724 move to the front and the total
      // becomes 1024.
      size_t drop = c.errors_kept + count - PrinterCommand::kErrorTailSize;
      std::memmove(c.errors, c.errors + drop, c.errors_kept - drop);
      c.errors_kept -= drop;
    }
    std::memcpy(c.errors + c.errors_kept, chunk, count);
    c.errors_kept += count;
  }
}

bool AwaitCommand(PrinterCommand& c, long max_millis, int& status) {
  const long deadline = NowMillis() + max_millis;
  for (;;) {
    // Draining on each round keeps a full pipe from blocking the command and so from delaying its
    // end.
    bool reading = DrainErrors(c);
    pid_t waited = waitpid(c.child, &status, WNOHANG);
    if (waited == c.child || (waited < 0 && errno != EINTR)) {
      // Picks up what was written between the drain above and the command's end.
      DrainErrors(c);
      if (waited < 0) status = -1;
      return true;
    }
    long left = deadline - NowMillis();
    if (left <= 0) return false;
    struct pollfd errors = {c.errors_fd, POLLIN, 0};
    // Once the pipe is closed the count is 0 and poll is a plain timed sleep.
    poll(&errors, reading ? 1 : 0,
         left < kWaitStepMillis ? static_cast<int>(left) : kWaitStepMillis);
  }
}

// Pass `stop` only for a child not yet reaped, whose id is still its own. Without `stop` nothing
// is reaped here, so AwaitCommand must have done it before the id is dropped.
void ForgetCommand(PrinterCommand& c, bool stop) {
  if (stop) StopCommand(c.child);
  c.child = -1;
  if (c.errors_fd >= 0) close(c.errors_fd);
  c.errors_fd = -1;
}

void StopCommand(pid_t child) {
  for (int sig : {SIGTERM, SIGKILL}) {
    kill(child, sig);
    for (int waited = 0; waited < kStopGraceMillis; waited += kWaitStepMillis) {
      pid_t r = waitpid(child, nullptr, WNOHANG);
      // An error such as ECHILD also ends the wait, as there is no child left to signal.
      if (r == child || (r < 0 && errno != EINTR)) return;
      SleepMillis(kWaitStepMillis);
    }
  }
}

std::string CommandEnd(const PrinterCommand& c, int status, const char* when) {
  std::string text;
  // -1 is AwaitCommand's mark for an end it could not see, so it is tested before the wait macros
  // take the value apart.
  if (status == -1)
    text = "ended unseen";
  else if (WIFEXITED(status))
    text = "exited with status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    text = "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  text += when;
  std::string tail = ErrorTail(c);
  if (!tail.empty()) text += ": " + tail;
  return text;
}

std::string TrimmedCommand(const std::string& command) {
  std::string text;
  for (const std::string& w : Words(command)) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace pixspool::platform
