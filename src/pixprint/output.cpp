// pixprint's output: standard output, a device, or a regular file replaced by rename.
#include "pixprint/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>


namespace pixspool::pixprint {

platform::Status WriteOutput(const std::string& named, const std::vector<uint8_t>& bytes) {
  StreamedOutput out;
  if (platform::Status opened = out.Open(named); !opened.Ok()) return opened;
  if (platform::Status written = out.Write(bytes.data(), bytes.size()); !written.Ok()) return written;
  return out.Commit();
}

StreamedOutput::~StreamedOutput() { Abandon(); }

namespace {

// The most symbolic links followed from one name, as the kernel follows them (its ELOOP limit).
constexpr int kMaxLinks = 40;

// Follows the symbolic links from `named` to the path a write reaches, into `path`: the file
// a link leads to, also when that file does not exist yet (as a shell's ">" writes it), so that
// the link stays one. 0, or ELOOP for links that lead round.
int FollowLinks(const std::string& named, std::string& path) {
  path = named;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat about;
    if (lstat(path.c_str(), &about) != 0 || !S_ISLNK(about.st_mode)) return 0;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return 0;  // what the write then meets is its failure
    target.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = target;
  }
  return ELOOP;
}

}  // namespace

std::string OutputFailure(const std::string& named, int error) {
  std::string cause = std::strerror(error);
  std::string path;
  struct stat about;
  if (error == ENXIO && FollowLinks(named, path) == 0 && stat(path.c_str(), &about) == 0 &&
      S_ISFIFO(about.st_mode))
    cause += " (a FIFO that nothing reads)";
  return cause;
}

platform::Status StreamedOutput::Open(const std::string& named) {
  named_ = named;
  return Result(OpenPath(named));
}

platform::Status StreamedOutput::Write(const uint8_t* bytes, size_t count) {
  return Result(buffered_.Write(bytes, count).error);
}

platform::Status StreamedOutput::Commit() { return Result(CommitFile()); }

platform::Status StreamedOutput::Result(int error) const {
  if (error == 0) return {};
  return platform::Status(error, OutputFailure(named_, error));
}

int StreamedOutput::OpenPath(const std::string& named) {
  if (named.empty() || named == "-") {
    fd_ = STDOUT_FILENO;
    buffered_.Attach(fd_);
    return 0;
  }
  std::string path;
  if (const int error = FollowLinks(named, path); error != 0) return error;
  struct stat about;
  const bool exists = stat(path.c_str(), &about) == 0;
  if (exists && !S_ISREG(about.st_mode)) {
    // A FIFO opened without waiting: one that nothing reads fails at once (ENXIO).
    const bool fifo = S_ISFIFO(about.st_mode);
    fd_ = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0));
    if (fd_ < 0) return errno;
    owns_fd_ = true;
    buffered_.Attach(fd_);
    if (const int error = raw_terminal_.Take(fd_); error != 0) {
      Abandon();
      return error;
    }
    if (fifo && fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
      const int error = errno;
      Abandon();
      return error;
    }
    return 0;
  }
  // A temporary file in the same directory, so that the rename cannot cross file systems.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  fd_ = fd;
  owns_fd_ = true;
  buffered_.Attach(fd_);
  temporary_ = temporary;
  target_ = path;
  // The mode a new file would get; an existing file keeps its own.
  mode_t mode = 0666;
  if (exists) {
    mode = about.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    const int error = errno;
    Abandon();
    return error;
  }
  return 0;
}

int StreamedOutput::CommitFile() {
  int error = buffered_.Flush().error;
  raw_terminal_.Release();
  if (owns_fd_) {
    if (close(fd_) != 0 && error == 0) error = errno;
    owns_fd_ = false;
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary_.c_str());
    temporary_.clear();
  }
  return error;
}

void StreamedOutput::Abandon() {
  if (fd_ >= 0 && temporary_.empty()) buffered_.Flush();
  buffered_.Drop();
  raw_terminal_.Release();
  if (owns_fd_) close(fd_);
  owns_fd_ = false;
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace pixspool::pixprint
