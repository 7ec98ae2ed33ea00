// The state file's durable replacement: write, fsync, rename, fsync the directory.
#include "printer_app/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pixspool::printer_app {
namespace {

/// Syncs the file or directory at `path` to the disk; 0 or the errno.
int SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return error;
}

/// The directory `path` is in.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string TemporaryStateName(const std::string& path) { return path + ".new"; }

platform::Status ReplaceStateFile(const std::string& path,
                                  const std::function<bool(const std::string& temporary)>& write) {
  const std::string temporary = TemporaryStateName(path);
  errno = 0;
  if (!write(temporary)) {
    const int error = errno;
    unlink(temporary.c_str());
    return platform::Status::FromErrno(error != 0 ? error : EIO).Prefixed("writing " + temporary + ": ");
  }
  if (const int error = SyncPath(temporary, O_RDONLY); error != 0) {
    unlink(temporary.c_str());
    return platform::Status::FromErrno(error).Prefixed("syncing " + temporary + ": ");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return platform::Status::FromErrno(error).Prefixed("renaming " + temporary + ": ");
  }
  // The rename itself lasts once the directory that records it is on the disk.
  if (const int error = SyncPath(DirectoryOf(path), O_RDONLY | O_DIRECTORY); error != 0)
    return platform::Status::FromErrno(error).Prefixed("syncing the directory of " + path + ": ");
  return {};
}

}  // namespace pixspool::printer_app
