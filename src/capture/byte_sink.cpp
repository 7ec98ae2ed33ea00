// The memory byte sink.
#include "capture/byte_sink.h"

namespace pixspool {

platform::Status MemorySink::Write(const uint8_t* bytes, size_t count) {
  bytes_.insert(bytes_.end(), bytes, bytes + count);
  return {};
}

}  // namespace pixspool
