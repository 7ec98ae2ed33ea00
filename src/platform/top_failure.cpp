// How a program's top ends on a failure it did not expect.
#include "platform/top_failure.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/exception_text.h"

namespace pixspool::platform {
namespace {

// Builds the out-of-memory line in static storage ahead of time, so that the terminate handler
// only has to restore, write and exit. EndOutOfMemoryOnTerminate must run before the failure,
// since the handler uses what it stored. ReportCurrentException needs no such setup.
constexpr std::string_view kOutOfMemory = "out of memory\n";
constexpr size_t kTagLimit = 64;

// What the terminate handler must reach: it takes no arguments and may not allocate.
char out_of_memory_line[kTagLimit + kOutOfMemory.size()];
size_t out_of_memory_length = 0;
int out_of_memory_status = 1;
void (*out_of_memory_restore)() = nullptr;

[[noreturn]] void TerminateAsOutOfMemory() {
  if (std::current_exception() != nullptr) std::abort();
  if (out_of_memory_restore != nullptr) out_of_memory_restore();
  // A failed write changes nothing: either way _exit ends the process without atexit handlers or
  // stdio flushing.
  if (write(STDERR_FILENO, out_of_memory_line, out_of_memory_length) < 0)
    _exit(out_of_memory_status);
  _exit(out_of_memory_status);
}

}  // namespace

void EndOutOfMemoryOnTerminate(std::string_view tag, int status, void (*restore)()) {
  // A 70-byte tag is cut to 64, and with the 14 bytes of kOutOfMemory fills the 78-byte buffer
  // exactly.
  const size_t tag_length = tag.size() < kTagLimit ? tag.size() : kTagLimit;
  std::memcpy(out_of_memory_line, tag.data(), tag_length);
  std::memcpy(out_of_memory_line + tag_length, kOutOfMemory.data(), kOutOfMemory.size());
  out_of_memory_length = tag_length + kOutOfMemory.size();
  out_of_memory_status = status;
  out_of_memory_restore = restore;
  // Installed last, so the handler finds the line, length and status complete.
  std::set_terminate(TerminateAsOutOfMemory);
}

int ReportCurrentException(std::string_view tag, int status) {
  const std::string text = CurrentExceptionText();
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(tag.size()), tag.data(), text.c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace pixspool::platform
