// Files and devices by DOS name on a POSIX system: buffered disk files, devices and FIFOs written
// at once, and the printer "PRN", a path or a printer command.
#include "platform/dos_files.h"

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

#include "platform/dos_names.h"
#include "platform/printer_command.h"
#include "platform/serial_line.h"
#include "platform/write_all.h"

namespace pixspool::platform {
namespace {

constexpr size_t kDiskBufferSize = 4096;
constexpr int kMaxOpen = 8;
constexpr char kDefaultPrinter[] = "|lp -o raw";
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kMaxTimeoutSeconds = 86400;

struct OpenFile {
  bool used = false;
  int fd = -1;
  bool buffered = false;  // disk files; devices, FIFOs, pipes and the printer: every write at once
  PrinterCommand command;       // the printer command reading a pipe (command.child > 0)
  bool stop_at_signal = false;  // an ending signal stops the command: its input is not complete
  int timeout_millis = kDefaultTimeoutSeconds * 1000;
  RawTerminalOutput raw_terminal;  // a terminal (a serial printer) written without CR before LF
  size_t filled = 0;
  uint8_t buffer[kDiskBufferSize];
};

// The files an ending signal hands on: the one PosixDosFiles there is.
OpenFile* files_at_signal = nullptr;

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

// Writes all the bytes to a descriptor in non-blocking mode, waiting for room as long as the
// other side takes data; ETIMEDOUT when it takes none for the file's timeout, ECANCELED when
// `watch` gives the wait up.
int WriteWithTimeout(OpenFile& f, const uint8_t* bytes, size_t count, WaitWatch* watch) {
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
    // for room there while the program waits for it; and the watch, so that a key gives up.
    const int errors_fd = f.command.errors_fd;
    const int watch_fd = watch != nullptr ? watch->Descriptor() : -1;
    struct pollfd fds[3] = {{f.fd, POLLOUT, 0}, {errors_fd, POLLIN, 0}, {watch_fd, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(left)) <= 0) continue;
    if (fds[1].revents != 0) DrainErrors(f.command);
    if (fds[2].revents != 0 && watch->GivesUp()) return ECANCELED;
  }
  return 0;
}

// Waits for the printer command to end, at most the file's timeout, looking at `watch` at
// least every tenth of a second meanwhile. 1 when it ended (its wait status in `status`), 0
// when the time ran out, -1 when the watch gave the wait up.
int AwaitCommandWatched(OpenFile& f, WaitWatch* watch, int& status) {
  constexpr long kLookMillis = 100;
  const long deadline = NowMillis() + f.timeout_millis;
  for (;;) {
    const long left = deadline - NowMillis();
    if (AwaitCommand(f.command, watch != nullptr && left > kLookMillis ? kLookMillis : left, status))
      return 1;
    if (NowMillis() >= deadline) return 0;
    if (watch == nullptr) continue;
    struct pollfd keys = {watch->Descriptor(), POLLIN, 0};
    if (poll(&keys, 1, 0) > 0 && watch->GivesUp()) return -1;
  }
}

// A failure of `what` with the system's text for `error` as its cause.
Status Failed(int error, const std::string& what) {
  return Status(error, what + ": " + std::strerror(error));
}

// Opens a path for writing without waiting: a FIFO with no reader fails at once. A regular
// file is buffered unless it stands for the printer (`unbuffered`); anything else is written
// with the timeout.
int OpenPath(const std::string& path, int create, bool unbuffered, OpenFile& f) {
  f.fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | create, 0666);
  if (f.fd < 0) return errno;
  struct stat st;
  f.buffered = !unbuffered && fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
  if (f.buffered) fcntl(f.fd, F_SETFL, 0);
  if (const int error = f.raw_terminal.Take(f.fd); error != 0) {
    close(f.fd);
    f.fd = -1;
    return error;
  }
  return 0;
}

std::string FifoNote(const std::string& path, int error) {
  struct stat st;
  if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    return " (a FIFO that nothing reads)";
  return "";
}

std::string TimeoutText(const OpenFile& f) {
  int seconds = f.timeout_millis / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// The printer command is done with: told to give up first when `stop`.
void Forget(OpenFile& f, bool stop) {
  EndingSignalsHeld held;
  ForgetCommand(f.command, stop);
  f.stop_at_signal = false;
}

int Flush(OpenFile& f) {
  int r = WriteAll(f.fd, f.buffer, f.filled);
  f.filled = 0;
  return r;
}

}  // namespace

struct PosixDosFiles::State {
  explicit State(Environment& environment) : environment(environment) {}
  int FreeSlot() const {
    for (int i = 0; i < kMaxOpen; ++i)
      if (!files[i].used) return i;
    return -1;
  }
  OpenFile* Find(int handle) {
    if (handle < 1 || handle > kMaxOpen || !files[handle - 1].used) return nullptr;
    return &files[handle - 1];
  }

  Environment& environment;
  WaitWatch* watch = nullptr;  // what a write's wait watches too
  OpenFile files[kMaxOpen];
  std::string what[kMaxOpen];  // what each open file is, as the causes of failures name it
};

PosixDosFiles::PosixDosFiles(Environment& environment)
    : state_(std::make_unique<State>(environment)) {
  EndingSignalsHeld held;
  files_at_signal = state_->files;
}

PosixDosFiles::~PosixDosFiles() {
  EndingSignalsHeld held;
  if (files_at_signal == state_->files) files_at_signal = nullptr;
}

Status PosixDosFiles::Create(const std::string& name, int& handle) {
  int slot = state_->FreeSlot();
  if (slot < 0) return Failed(EMFILE, "cannot open \"" + name + "\"");
  OpenFile& f = state_->files[slot];
  // A slot is used again: nothing of the file it last held may carry over.
  f.buffered = false;
  f.filled = 0;
  f.command.child = -1;
  f.command.errors_fd = -1;
  f.command.errors_kept = 0;
  f.timeout_millis = PrinterTimeoutSeconds(state_->environment) * 1000;
  std::string what;
  if (SameNameWithoutCase(name.c_str(), "PRN")) {
    std::string printer;
    if (!state_->environment.Lookup("PIXSPOOL_PRINTER", printer)) printer = kDefaultPrinter;
    if (!printer.empty() && printer[0] == '|') {
      what = "printer command \"" + TrimmedCommand(printer.substr(1)) + "\"";
      int r = StartPrinterCommand(printer.substr(1), f.command, f.fd);
      if (r != 0) return Failed(r, "cannot start " + what);
    } else {
      what = "printer \"" + printer + "\"";
      // A printer device that is not there is an open failure, never a new file in /dev. A
      // printer that is a regular file gets every write at once, as a device does.
      bool device = printer.rfind("/dev/", 0) == 0;
      int r = OpenPath(printer, device ? 0 : O_CREAT | O_TRUNC, true, f);
      if (r != 0) return Failed(r, "cannot open " + what + FifoNote(printer, r));
    }
  } else {
    std::string path = ResolveDosName(name);
    what = "\"" + path + "\"";
    int r = OpenPath(path, O_CREAT | O_TRUNC, false, f);
    if (r != 0) return Failed(r, "cannot open " + what + FifoNote(path, r));
  }
  state_->what[slot] = what;
  {
    EndingSignalsHeld held;
    f.stop_at_signal = f.command.child > 0;
    f.used = true;
  }
  handle = slot + 1;
  return {};
}

Status PosixDosFiles::Write(int handle, const uint8_t* bytes, size_t count) {
  OpenFile* f = state_->Find(handle);
  if (f == nullptr) return EBADF;
  const std::string& what = state_->what[handle - 1];
  if (!f->buffered) {
    int r = WriteWithTimeout(*f, bytes, count, state_->watch);
    if (r == 0) return {};
    if (r == ECANCELED) {
      if (f->command.child > 0) Forget(*f, true);
      return Status(r, what + " was given up while it took no data");
    }
    if (f->command.child <= 0) {
      if (r == ETIMEDOUT) return Status(r, what + " took no data for " + TimeoutText(*f));
      return Failed(r, "cannot write to " + what);
    }
    if (r == ETIMEDOUT) {
      Forget(*f, true);
      return Status(r, what + " took no data for " + TimeoutText(*f));
    }
    // The command stopped reading: how it ended is the cause.
    int status = 0;
    bool ended = AwaitCommand(f->command, f->timeout_millis, status);
    std::string how = ended ? CommandEnd(f->command, status, " before taking all the data")
                            : "stopped reading before taking all the data";
    Forget(*f, !ended);
    return Status(r, what + " " + how);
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
      int r = Flush(*f);
      if (r != 0) return Failed(r, "cannot write to " + what);
    }
  }
  return {};
}

Status PosixDosFiles::Close(int handle) {
  OpenFile* f = state_->Find(handle);
  if (f == nullptr) return EBADF;
  const std::string& what = state_->what[handle - 1];
  Status result;
  {
    EndingSignalsHeld held;
    if (f->buffered) {
      int r = Flush(*f);
      if (r != 0) result = Failed(r, "cannot write to " + what);
    }
    f->raw_terminal.Release();
    if (close(f->fd) != 0 && result.Ok() && errno != EINTR)
      result = Failed(errno, "cannot close " + what);
    f->fd = -1;
    // The command has all its input now: a signal no longer makes it give up.
    f->stop_at_signal = false;
  }
  if (f->command.child > 0) {
    int status = 0;
    const int ended = AwaitCommandWatched(*f, state_->watch, status);
    if (ended < 0) {
      Forget(*f, true);
      if (result.Ok()) result = Status(ECANCELED, what + " was given up before it ended");
    } else if (ended == 0) {
      Forget(*f, true);
      if (result.Ok())
        result = Status(ETIMEDOUT, what + " did not end within " + TimeoutText(*f));
    } else {
      bool failed = status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
      std::string how = CommandEnd(f->command, status, "");
      Forget(*f, false);
      if (result.Ok() && failed) result = Status(EIO, what + " " + how);
    }
  }
  EndingSignalsHeld held;
  f->used = false;
  return result;
}

double PosixDosFiles::FreeKilobytes(const std::string& name) {
  std::string path = ResolveDosName(name);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0) return 0;
  return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) / 1024.0;
}

void PosixDosFiles::WatchDuringWaits(WaitWatch* watch) { state_->watch = watch; }

int PrinterTimeoutSeconds(Environment& environment) {
  std::string text;
  if (!environment.Lookup("PIXSPOOL_PRINTER_TIMEOUT", text) || text.empty() || text.size() > 5)
    return kDefaultTimeoutSeconds;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultTimeoutSeconds;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds >= 1 && seconds <= kMaxTimeoutSeconds ? seconds : kDefaultTimeoutSeconds;
}

void SaveFilesAtEndingSignal() {
  if (files_at_signal == nullptr) return;
  for (int i = 0; i < kMaxOpen; ++i) {
    OpenFile& f = files_at_signal[i];
    if (!f.used) continue;
    if (f.stop_at_signal && f.command.child > 0) StopCommand(f.command.child);
    if (f.buffered && f.filled > 0) WriteAll(f.fd, f.buffer, f.filled);
  }
}

}  // namespace pixspool::platform
