// OutputFile: the run's one output stream, through the DOS files.
#include "run/output_file.h"

#include <cerrno>

namespace pixspool::run {

platform::Status OutputFile::Create() {
  if (open_) {
    files_.Close(handle_);  // a re-creation: the old stream's result does not count
    open_ = false;
  }
  int created = 0;
  platform::Status result = files_.Create(name_, created);
  if (result.Ok()) {
    handle_ = created;
    open_ = true;
  }
  return result;
}

platform::Status OutputFile::Write(const uint8_t* bytes, size_t count) {
  if (!open_) return EBADF;
  return files_.Write(handle_, bytes, count);
}

platform::Status OutputFile::Close() {
  if (!open_) return EBADF;
  open_ = false;
  return files_.Close(handle_);
}

}  // namespace pixspool::run
