// pixprint's output: standard output, a device, or a regular file replaced by rename.
#include "pixprint/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/write_all.h"

namespace pixspool::pixprint {

namespace {

// Writes all of `bytes` to `fd`; 0 or errno.
int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  return platform::WriteAll(fd, bytes.data(), bytes.size());
}

// Writes to an open descriptor and closes it; 0 or the first errno.
int WriteAndClose(int fd, const std::vector<uint8_t>& bytes) {
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int WriteOutput(const std::string& named, const std::vector<uint8_t>& bytes) {
  if (named.empty() || named == "-") return WriteAll(STDOUT_FILENO, bytes);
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
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    return WriteAndClose(fd, bytes);
  }
  // A temporary file in the same directory, so that the rename cannot cross file systems.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  // The mode a new file would get; an existing file keeps its own.
  mode_t mode = 0666;
  if (exists) {
    mode = about.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  const int write_error = WriteAndClose(fd, bytes);
  if (error == 0) error = write_error;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace pixspool::pixprint
