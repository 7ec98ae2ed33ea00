// The process's standard output, checked on every write, and its standard error.
#include "platform/standard_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/write_all.h"

namespace pixspool::platform {
namespace {

class FileDescriptorOne final : public StandardOutput {
 public:
  explicit FileDescriptorOne(ProcessEnd& end) : end_(end) {}
  void Write(const char* bytes, size_t count) override {
    if (int error = WriteAll(STDOUT_FILENO, bytes, count); error != 0) {
      if (error == EPIPE && closed_pipe_status_ >= 0) end_.End(closed_pipe_status_);
      // The terminal has gone (its other side closed, with no hang-up signal passed on): the
      // output ends as at an ending signal, every line written kept in its file and a printer
      // command stopped before its input ends, so that no part of a picture is printed.
      SaveFilesAtEndingSignal();
      const std::string cause = std::string("pixspool: cannot write to standard output: ") +
                                std::strerror(error);
      end_.End(2, cause);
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
  ProcessEnd& end_;
  int closed_pipe_status_ = -1;  // none: a closed pipe is a failed write
};

}  // namespace

std::unique_ptr<StandardOutput> MakeProcessStandardOutput(ProcessEnd& end) {
  return std::make_unique<FileDescriptorOne>(end);
}

void ReportError(const std::string& line) {
  std::string text = line + "\n";
  WriteAll(STDERR_FILENO, text.data(), text.size());  // nothing is left to tell a failure to
}

}  // namespace pixspool::platform
