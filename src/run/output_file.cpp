// OutputFile: the run's one output stream, through the DOS files.
#include "run/output_file.h"

#include <cerrno>

#include "platform/dos_files.h"

namespace pixspool {

int OutputFile::Create() {
  if (open_) {
    platform::Files().Close(handle_);  // a re-creation: the old stream's result does not count
    open_ = false;
  }
  int created = 0;
  int result = platform::Files().Create(name_, created);
  if (result == 0) {
    handle_ = created;
    open_ = true;
  }
  return result;
}

int OutputFile::Write(const uint8_t* bytes, size_t count) {
  if (!open_) return EBADF;
  return platform::Files().Write(handle_, bytes, count);
}

int OutputFile::Close() {
  if (!open_) return EBADF;
  open_ = false;
  return platform::Files().Close(handle_);
}

}  // namespace pixspool
