// Files and devices by DOS name on a POSIX system, and the printer device "PRN".
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/environment.h"

namespace pixspool::platform {
namespace {

constexpr size_t kDiskBufferSize = 4096;
constexpr int kMaxOpen = 8;
constexpr char kDefaultPrinter[] = "|lp -o raw";
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kMaxTimeoutSeconds = 86400;
// What a printer command's standard error keeps for the cause of a failure, and how many of its
// last lines the cause quotes.
constexpr size_t kErrorTailSize = 1024;
constexpr int kErrorTailLines = 3;
// A printer command told to give up gets this long after SIGTERM, and again after SIGKILL.
constexpr int kStopGraceMillis = 1000;
constexpr int kWaitStepMillis = 10;

struct OpenFile {
  bool used = false;
  int fd = -1;
  bool buffered = false;        // disk files; devices, FIFOs and pipes get every write at once
  pid_t child = -1;             // the printer command reading a pipe, until it is reaped
  bool stop_at_signal = false;  // an ending signal stops `child`: its input is not complete
  int errors_fd = -1;           // the command's standard error
  size_t errors_kept = 0;
  char errors[kErrorTailSize];
  int timeout_millis = kDefaultTimeoutSeconds * 1000;
  size_t filled = 0;
  uint8_t buffer[kDiskBufferSize];
};

// SIGTERM, SIGHUP and SIGQUIT wait while the object lives, so that an ending signal finds every
// open file in a state it can hand on.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    sigprocmask(SIG_BLOCK, &ending, &saved_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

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

// Async-signal-safe.
IoResult WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Reads what the command has written to its standard error so far, keeping the last bytes.
// False once it has closed it.
bool DrainErrors(OpenFile& f) {
  if (f.errors_fd < 0) return false;
  char chunk[512];
  static_assert(sizeof chunk <= kErrorTailSize);
  for (;;) {
    ssize_t n = read(f.errors_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      close(f.errors_fd);
      f.errors_fd = -1;
      return false;
    }
    size_t count = static_cast<size_t>(n);
    if (f.errors_kept + count > kErrorTailSize) {
      size_t drop = f.errors_kept + count - kErrorTailSize;
      std::memmove(f.errors, f.errors + drop, f.errors_kept - drop);
      f.errors_kept -= drop;
    }
    std::memcpy(f.errors + f.errors_kept, chunk, count);
    f.errors_kept += count;
  }
}

// Reaps `child` once it has ended, at most until `deadline`, reading its standard error
// meanwhile. True when it was reaped; its wait status is in `status`.
bool AwaitCommand(OpenFile& f, long deadline, int& status) {
  for (;;) {
    bool reading = DrainErrors(f);
    pid_t waited = waitpid(f.child, &status, WNOHANG);
    if (waited == f.child || (waited < 0 && errno != EINTR)) {
      DrainErrors(f);
      if (waited < 0) status = -1;
      return true;
    }
    long left = deadline - NowMillis();
    if (left <= 0) return false;
    struct pollfd errors = {f.errors_fd, POLLIN, 0};
    poll(&errors, reading ? 1 : 0,
         left < kWaitStepMillis ? static_cast<int>(left) : kWaitStepMillis);
  }
}

// Tells the command to give up: SIGTERM, then SIGKILL when it does not end. Reaps it when it
// ends in time. Async-signal-safe.
void StopCommand(pid_t child) {
  for (int sig : {SIGTERM, SIGKILL}) {
    kill(child, sig);
    for (int waited = 0; waited < kStopGraceMillis; waited += kWaitStepMillis) {
      pid_t r = waitpid(child, nullptr, WNOHANG);
      if (r == child || (r < 0 && errno != EINTR)) return;
      SleepMillis(kWaitStepMillis);
    }
  }
}

bool SameWithoutCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that is `component` without regard to case; the first in byte order when
// several are.
bool FindWithoutCase(const std::string& dir, const std::string& component, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (SameWithoutCase(e->d_name, component.c_str()) && (!any || found.compare(e->d_name) > 0)) {
      found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any;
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

// Starts `command` with a pipe on its standard input and one on its standard error (its standard
// output goes to /dev/null: none of it may reach the screen). An exec that fails is reported
// back through a pipe that the exec closes, so a missing command is an open failure here.
IoResult StartPrinterCommand(const std::string& command, OpenFile& f) {
  std::vector<std::string> words = Words(command);
  if (words.empty()) return ENOENT;
  std::vector<char*> argv;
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
  close(data[0]);
  close(errors[1]);
  close(report[1]);
  int exec_error = 0;
  ssize_t n;
  do {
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
  fcntl(data[1], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  f.fd = data[1];
  f.errors_fd = errors[0];
  f.child = pid;
  return 0;
}

// Writes all the bytes to a descriptor in non-blocking mode, waiting for room as long as the
// other side takes data; ETIMEDOUT when it takes none for the file's timeout.
IoResult WriteWithTimeout(OpenFile& f, const uint8_t* bytes, size_t count) {
  long deadline = NowMillis() + f.timeout_millis;
  while (count > 0) {
    ssize_t n = write(f.fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      deadline = NowMillis() + f.timeout_millis;
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) return errno;
    if (n < 0 && errno == EINTR) continue;
    long left = deadline - NowMillis();
    if (left <= 0) return ETIMEDOUT;
    // The command's standard error is read meanwhile, so that a talkative command never waits
    // for room there while the program waits for it.
    struct pollfd fds[2] = {{f.fd, POLLOUT, 0}, {f.errors_fd, POLLIN, 0}};
    if (poll(fds, f.errors_fd >= 0 ? 2 : 1, static_cast<int>(left)) > 0 && fds[1].revents != 0)
      DrainErrors(f);
  }
  return 0;
}

// The last lines of what the command wrote to its standard error, on one line: control
// characters become '?', lines are joined with " / ".
std::string ErrorTail(const OpenFile& f) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= f.errors_kept; ++i) {
    char c = i < f.errors_kept ? f.errors[i] : '\n';
    if (c == '\n' || c == '\r') {
      size_t end = line.find_last_not_of(' ');
      if (end != std::string::npos) lines.push_back(line.substr(0, end + 1));
      line.clear();
    } else if (c == '\t') {
      line += ' ';
    } else {
      line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
  }
  std::string tail;
  size_t first = lines.size() > kErrorTailLines ? lines.size() - kErrorTailLines : 0;
  for (size_t i = first; i < lines.size(); ++i) tail += (i > first ? " / " : "") + lines[i];
  return tail;
}

// How a reaped command ended, `when`, then the last lines of its standard error.
std::string CommandEnd(const OpenFile& f, int status, const char* when) {
  std::string text;
  if (status == -1)
    text = "ended unseen";
  else if (WIFEXITED(status))
    text = "exited with status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    text = "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  text += when;
  std::string tail = ErrorTail(f);
  if (!tail.empty()) text += ": " + tail;
  return text;
}

class PosixDosFiles;
PosixDosFiles* posix_files = nullptr;

class PosixDosFiles final : public DosFiles {
 public:
  PosixDosFiles() { posix_files = this; }

  IoResult Create(const std::string& name, int& handle) override {
    int slot = FreeSlot();
    if (slot < 0) return Failed(EMFILE, "cannot open \"" + name + "\"");
    OpenFile& f = files_[slot];
    f.filled = 0;
    f.child = -1;
    f.errors_fd = -1;
    f.errors_kept = 0;
    f.timeout_millis = PrinterTimeoutSeconds() * 1000;
    std::string what;
    if (SameWithoutCase(name.c_str(), "PRN")) {
      std::string printer;
      if (!LookupEnvironment("PIXSPOOL_PRINTER", printer)) printer = kDefaultPrinter;
      if (!printer.empty() && printer[0] == '|') {
        what = "printer command \"" + Trimmed(printer.substr(1)) + "\"";
        IoResult r = StartPrinterCommand(printer.substr(1), f);
        if (r != 0) return Failed(r, "cannot start " + what);
      } else {
        what = "printer \"" + printer + "\"";
        // A printer device that is not there is an open failure, never a new file in /dev.
        bool device = printer.rfind("/dev/", 0) == 0;
        IoResult r = OpenPath(printer, device ? 0 : O_CREAT | O_TRUNC, f);
        if (r != 0) return Failed(r, "cannot open " + what + FifoNote(printer, r));
      }
    } else {
      std::string path = ResolveDosName(name);
      what = "\"" + path + "\"";
      IoResult r = OpenPath(path, O_CREAT | O_TRUNC, f);
      if (r != 0) return Failed(r, "cannot open " + what + FifoNote(path, r));
    }
    what_[slot] = what;
    {
      EndingSignalsHeld held;
      f.stop_at_signal = f.child > 0;
      f.used = true;
    }
    handle = slot + 1;
    return 0;
  }

  IoResult Write(int handle, const uint8_t* bytes, size_t count) override {
    OpenFile* f = Find(handle);
    if (f == nullptr) return EBADF;
    const std::string& what = what_[handle - 1];
    if (!f->buffered) {
      IoResult r = WriteWithTimeout(*f, bytes, count);
      if (r == 0) return 0;
      if (f->child <= 0) {
        if (r == ETIMEDOUT) return FailedBecause(r, what + " took no data for " + TimeoutText(*f));
        return Failed(r, "cannot write to " + what);
      }
      if (r == ETIMEDOUT) {
        ForgetCommand(*f, true);
        return FailedBecause(r, what + " took no data for " + TimeoutText(*f));
      }
      // The command stopped reading: how it ended is the cause.
      int status = 0;
      bool ended = AwaitCommand(*f, NowMillis() + f->timeout_millis, status);
      std::string how = ended ? CommandEnd(*f, status, " before taking all the data")
                              : "stopped reading before taking all the data";
      ForgetCommand(*f, !ended);
      return FailedBecause(r, what + " " + how);
    }
    EndingSignalsHeld held;
    while (count > 0) {
      size_t room = kDiskBufferSize - f->filled;
      size_t n = count < room ? count : room;
      std::memcpy(f->buffer + f->filled, bytes, n);
      f->filled += n;
      bytes += n;
      count -= n;
      if (f->filled == kDiskBufferSize) {
        IoResult r = Flush(*f);
        if (r != 0) return Failed(r, "cannot write to " + what);
      }
    }
    return 0;
  }

  IoResult Close(int handle) override {
    OpenFile* f = Find(handle);
    if (f == nullptr) return EBADF;
    const std::string& what = what_[handle - 1];
    IoResult r = 0;
    {
      EndingSignalsHeld held;
      if (f->buffered) {
        r = Flush(*f);
        if (r != 0) Failed(r, "cannot write to " + what);
      }
      if (close(f->fd) != 0 && r == 0 && errno != EINTR) r = Failed(errno, "cannot close " + what);
      f->fd = -1;
      // The command has all its input now: a signal no longer makes it give up.
      f->stop_at_signal = false;
    }
    if (f->child > 0) {
      int status = 0;
      if (!AwaitCommand(*f, NowMillis() + f->timeout_millis, status)) {
        ForgetCommand(*f, true);
        if (r == 0) r = FailedBecause(ETIMEDOUT, what + " did not end within " + TimeoutText(*f));
      } else {
        bool failed = status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        std::string how = CommandEnd(*f, status, "");
        ForgetCommand(*f, false);
        if (r == 0 && failed) r = FailedBecause(EIO, what + " " + how);
      }
    }
    EndingSignalsHeld held;
    f->used = false;
    return r;
  }

  double FreeKilobytes(const std::string& name) override {
    std::string path = ResolveDosName(name);
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs fs;
    if (statvfs(dir.c_str(), &fs) != 0) return 0;
    return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) / 1024.0;
  }

  std::string LastFailure() override { return last_failure_; }

  // Async-signal-safe: stops the printer commands whose input is not complete and hands on
  // what the disk buffers hold.
  void SaveAtEndingSignal() {
    for (OpenFile& f : files_) {
      if (!f.used) continue;
      if (f.stop_at_signal && f.child > 0) StopCommand(f.child);
      if (f.buffered && f.filled > 0) WriteAll(f.fd, f.buffer, f.filled);
    }
  }

 private:
  int FreeSlot() const {
    for (int i = 0; i < kMaxOpen; ++i)
      if (!files_[i].used) return i;
    return -1;
  }

  OpenFile* Find(int handle) {
    if (handle < 1 || handle > kMaxOpen || !files_[handle - 1].used) return nullptr;
    return &files_[handle - 1];
  }

  // Notes `what` with the system's text for `error` as the cause; returns `error`.
  IoResult Failed(IoResult error, const std::string& what) {
    return FailedBecause(error, what + ": " + std::strerror(error));
  }
  // Notes `cause` as the cause of a failure; returns `error`.
  IoResult FailedBecause(IoResult error, const std::string& cause) {
    last_failure_ = cause;
    return error;
  }

  // Opens a path for writing without waiting: a FIFO with no reader fails at once. Only a
  // regular file is buffered; anything else is written with the timeout.
  static IoResult OpenPath(const std::string& path, int create, OpenFile& f) {
    f.fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | create, 0666);
    if (f.fd < 0) return errno;
    struct stat st;
    f.buffered = fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
    if (f.buffered) fcntl(f.fd, F_SETFL, 0);
    return 0;
  }

  static std::string FifoNote(const std::string& path, IoResult error) {
    struct stat st;
    if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
      return " (a FIFO that nothing reads)";
    return "";
  }

  static std::string Trimmed(const std::string& command) {
    std::string text;
    for (const std::string& w : Words(command)) text += (text.empty() ? "" : " ") + w;
    return text;
  }

  static std::string TimeoutText(const OpenFile& f) {
    int seconds = f.timeout_millis / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }

  // The command is done with: told to give up first when `stop`; its pipes are closed.
  static void ForgetCommand(OpenFile& f, bool stop) {
    EndingSignalsHeld held;
    if (stop) StopCommand(f.child);
    f.child = -1;
    f.stop_at_signal = false;
    if (f.errors_fd >= 0) close(f.errors_fd);
    f.errors_fd = -1;
  }

  static IoResult Flush(OpenFile& f) {
    IoResult r = WriteAll(f.fd, f.buffer, f.filled);
    f.filled = 0;
    return r;
  }

  OpenFile files_[kMaxOpen];
  std::string what_[kMaxOpen];  // what each open file is, as the causes of failures name it
  std::string last_failure_;
};

}  // namespace

int PrinterTimeoutSeconds() {
  std::string text;
  if (!LookupEnvironment("PIXSPOOL_PRINTER_TIMEOUT", text) || text.empty() || text.size() > 5)
    return kDefaultTimeoutSeconds;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultTimeoutSeconds;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds >= 1 && seconds <= kMaxTimeoutSeconds ? seconds : kDefaultTimeoutSeconds;
}

DosFiles& PosixFiles() {
  static PosixDosFiles files;
  return files;
}

void SaveFilesAtEndingSignal() {
  if (posix_files != nullptr) posix_files->SaveAtEndingSignal();
}
std::string ResolveDosName(const std::string& name) {
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
    text.erase(0, 2);

  bool absolute = !text.empty() && text[0] == '/';
  std::string path = absolute ? "/" : "";
  bool matching = true;  // false once a component does not exist: nothing below it can
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string component = text.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (matching && component != "." && component != "..") {
      std::string candidate = path + component;
      std::string found;
      if (!Exists(candidate)) {
        if (FindWithoutCase(path, component, found))
          component = found;
        else
          matching = false;
      }
    }
    path += component;
    if (end < text.size()) path += '/';
  }
  return path;
}

}  // namespace pixspool::platform
