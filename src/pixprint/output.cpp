// pixprint's output: standard output, a device, or a regular file replaced by rename.
#include "pixprint/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/write_all.h"

namespace pixspool::pixprint {

int WriteOutput(const std::string& named, const std::vector<uint8_t>& bytes) {
  StreamedOutput out;
  if (int error = out.Open(named); error != 0) return error;
  if (int error = out.Write(bytes.data(), bytes.size()); error != 0) return error;
  return out.Commit();
}

StreamedOutput::~StreamedOutput() { Abandon(); }

int StreamedOutput::Open(const std::string& named) {
  if (named.empty() || named == "-") {
    fd_ = STDOUT_FILENO;
    return 0;
  }
  // A symbolic link stays one: the file it leads to is the one replaced.
  std::string path = named;
  struct stat link;
  if (lstat(named.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* target = realpath(named.c_str(), nullptr);
    if (target != nullptr) {
      path = target;
      std::free(target);
    }
  }
  struct stat about;
  const bool exists = stat(path.c_str(), &about) == 0;
  if (exists && !S_ISREG(about.st_mode)) {
    fd_ = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return errno;
    owns_fd_ = true;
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

int StreamedOutput::Flush() {
  const size_t held = held_;
  held_ = 0;
  return platform::WriteAll(fd_, buffer_, held);
}

int StreamedOutput::Write(const uint8_t* bytes, size_t count) {
  if (held_ + count > sizeof buffer_)
    if (int error = Flush(); error != 0) return error;
  if (count > sizeof buffer_) return platform::WriteAll(fd_, bytes, count);
  std::memcpy(buffer_ + held_, bytes, count);
  held_ += count;
  return 0;
}

int StreamedOutput::Commit() {
  int error = Flush();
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
  if (fd_ >= 0 && temporary_.empty()) Flush();
  held_ = 0;
  if (owns_fd_) close(fd_);
  owns_fd_ = false;
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace pixspool::pixprint
