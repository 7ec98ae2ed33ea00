// The one loop that writes a whole buffer to a file descriptor.
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pixspool::platform {

int WriteAll(int fd, const void* bytes, size_t count) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd, next, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    next += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace pixspool::platform
