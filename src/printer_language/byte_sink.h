#pragma once
// Where a dump's bytes go: a file, a printer, memory, a file descriptor through a buffer. Writes
// report their I/O result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"

namespace pixspool::printer_language {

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

/// Bytes to a file descriptor through a fixed 64 KiB buffer: written out when it is full, at
/// Flush, and a write larger than the buffer at once. The descriptor stays the caller's.
class DescriptorSink final : public ByteSink {
 public:
  /// Writes to `fd` (-1: none yet, Attach gives one).
  explicit DescriptorSink(int fd = -1) : fd_(fd) {}
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;
  /// Writes to `fd` from here on; what was held is dropped.
  void Attach(int fd);
  /// Holds `bytes`, writing the buffer out first when they do not fit; the write's result.
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Writes what is held (nothing held: success); the write's result, after which nothing is held.
  platform::Status Flush();
  /// Drops what is held, unwritten.
  void Drop() { held_ = 0; }

 private:
  int fd_;
  size_t held_ = 0;
  uint8_t buffer_[65536];
};

}  // namespace pixspool::printer_language
