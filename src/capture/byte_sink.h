#pragma once
// Where a dump's bytes go: a file, a printer, memory. Writes report their I/O result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"

namespace pixspool {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes `count` bytes; success, or the failed write's error number and cause.
  virtual platform::Status Write(const uint8_t* bytes, size_t count) = 0;
};

/// Keeps every byte written, in order. Never fails.
class MemorySink final : public ByteSink {
 public:
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Everything written so far.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  /// Makes room for `count` bytes in all, so that writes up to that size do not allocate.
  void Reserve(size_t count) { bytes_.reserve(count); }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace pixspool
