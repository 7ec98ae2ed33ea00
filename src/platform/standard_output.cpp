// The process's standard output, checked on every write, and its standard error.
#include "platform/standard_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process_end.h"

namespace pixspool::platform {
namespace {

class FileDescriptorOne final : public StandardOutput {
 public:
  void Write(const char* bytes, size_t count) override {
    while (count > 0) {
      ssize_t n = write(STDOUT_FILENO, bytes, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EPIPE && closed_pipe_status_ >= 0) EndProcess(closed_pipe_status_);
        ReportError(std::string("pixspool: cannot write to standard output: ") + std::strerror(errno));
        EndProcess(2);
      }
      bytes += n;
      count -= static_cast<size_t>(n);
    }
  }
  bool WindowSize(int& rows, int& columns) override {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
      return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
  }
  void EndQuietlyAtClosedPipe(int status) override { closed_pipe_status_ = status; }

 private:
  int closed_pipe_status_ = -1;  // none: a closed pipe is a failed write
};

}  // namespace

StandardOutput& PosixStdout() {
  static FileDescriptorOne out;
  return out;
}

void WriteAllIgnoringErrors(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void ReportError(const std::string& line) {
  std::string text = line + "\n";
  WriteAllIgnoringErrors(STDERR_FILENO, text.data(), text.size());
}

}  // namespace pixspool::platform
