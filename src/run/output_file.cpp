// OutputFile: the run's one output stream, through the DOS files.
#include "run/output_file.h"

#include <cerrno>

#include "platform/dos_files.h"

namespace pixspool {
namespace {
std::string bound_name;
int handle = 0;
bool open = false;
}  // namespace

void BindOutputFile(const std::string& name) { bound_name = name; }

int CreateOutputFile() {
  if (open) {
    platform::Files().Close(handle);  // a re-creation: the old stream's result does not count
    open = false;
  }
  int created = 0;
  int result = platform::Files().Create(bound_name, created);
  if (result == 0) {
    handle = created;
    open = true;
  }
  return result;
}

int WriteOutputFile(const void* bytes, size_t count) {
  if (!open) return EBADF;
  return platform::Files().Write(handle, static_cast<const uint8_t*>(bytes), count);
}

int CloseOutputFile() {
  if (!open) return EBADF;
  open = false;
  return platform::Files().Close(handle);
}

}  // namespace pixspool
