// Files and devices by DOS name on a POSIX system, and the printer device "PRN".
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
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

struct OpenFile {
  bool used = false;
  int fd = -1;
  bool buffered = false;  // disk files; devices and pipes get every write at once
  pid_t child = -1;       // the printer command reading a pipe
  size_t filled = 0;
  uint8_t buffer[kDiskBufferSize];
};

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

// Starts `command` with a pipe on its standard input. An exec that fails is reported back
// through a pipe that the exec closes, so a missing command is an open failure here.
IoResult StartPrinterCommand(const std::string& command, int& fd, pid_t& child) {
  std::vector<std::string> words = Words(command);
  if (words.empty()) return ENOENT;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int data[2], report[2];
  if (pipe2(data, O_CLOEXEC) != 0) return errno;
  if (pipe2(report, O_CLOEXEC) != 0) {
    int e = errno;
    close(data[0]);
    close(data[1]);
    return e;
  }
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(data[0]);
    close(data[1]);
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(data[0], STDIN_FILENO);
    // The print queue's own chatter would land on the screen.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(data[0]);
  close(report[1]);
  int exec_error = 0;
  ssize_t n;
  do {
    n = read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n > 0) {
    close(data[1]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return exec_error != 0 ? exec_error : ENOENT;
  }
  fd = data[1];
  child = pid;
  return 0;
}

class PosixDosFiles final : public DosFiles {
 public:
  IoResult Create(const std::string& name, int& handle) override {
    int slot = FreeSlot();
    if (slot < 0) return EMFILE;
    OpenFile& f = files_[slot];
    f.filled = 0;
    f.child = -1;
    if (SameWithoutCase(name.c_str(), "PRN")) {
      std::string printer;
      if (!LookupEnvironment("PIXSPOOL_PRINTER", printer)) printer = kDefaultPrinter;
      if (!printer.empty() && printer[0] == '|') {
        IoResult r = StartPrinterCommand(printer.substr(1), f.fd, f.child);
        if (r != 0) return r;
      } else {
        // A printer device that is not there is an open failure, never a new file in /dev.
        bool device = printer.rfind("/dev/", 0) == 0;
        int flags = device ? O_WRONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        f.fd = open(printer.c_str(), flags, 0666);
        if (f.fd < 0) return errno;
      }
      f.buffered = false;
    } else {
      std::string path = ResolveDosName(name);
      f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (f.fd < 0) return errno;
      struct stat st;
      f.buffered = fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    f.used = true;
    handle = slot + 1;
    return 0;
  }

  IoResult Write(int handle, const uint8_t* bytes, size_t count) override {
    OpenFile* f = Find(handle);
    if (f == nullptr) return EBADF;
    if (!f->buffered) return WriteAll(f->fd, bytes, count);
    while (count > 0) {
      size_t room = kDiskBufferSize - f->filled;
      size_t n = count < room ? count : room;
      std::memcpy(f->buffer + f->filled, bytes, n);
      f->filled += n;
      bytes += n;
      count -= n;
      if (f->filled == kDiskBufferSize) {
        IoResult r = Flush(*f);
        if (r != 0) return r;
      }
    }
    return 0;
  }

  IoResult Close(int handle) override {
    OpenFile* f = Find(handle);
    if (f == nullptr) return EBADF;
    IoResult r = f->buffered ? Flush(*f) : 0;
    if (close(f->fd) != 0 && r == 0 && errno != EINTR) r = errno;
    if (f->child > 0) {
      int status = 0;
      pid_t waited;
      do {
        waited = waitpid(f->child, &status, 0);
      } while (waited < 0 && errno == EINTR);
      if (r == 0 && (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) r = EIO;
    }
    f->used = false;
    f->fd = -1;
    f->child = -1;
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

  static IoResult Flush(OpenFile& f) {
    IoResult r = WriteAll(f.fd, f.buffer, f.filled);
    f.filled = 0;
    return r;
  }

  OpenFile files_[kMaxOpen];
};

}  // namespace

DosFiles& PosixFiles() {
  static PosixDosFiles files;
  return files;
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
