// The memory byte sink and the buffered file descriptor.
#include "printer_language/byte_sink.h"

#include <cstring>

#include "platform/write_all.h"

namespace pixspool::printer_language {

platform::Status MemorySink::Write(const uint8_t* bytes, size_t count) {
  bytes_.insert(bytes_.end(), bytes, bytes + count);
  return {};
}

void DescriptorSink::Attach(int fd) {
  fd_ = fd;
  held_ = 0;
}

platform::Status DescriptorSink::Write(const uint8_t* bytes, size_t count) {
  // A write that fits exactly is still held: with 65,000 bytes in the buffer, 536 more fill it and
  // 537 flush it first.
  if (held_ + count > sizeof buffer_)
    if (platform::Status flushed = Flush(); !flushed.Ok()) return flushed;
  // The flush above has already emptied the buffer for a count this large, so writing straight to
  // the descriptor keeps the bytes in order.
  if (count > sizeof buffer_) return platform::Status::FromErrno(platform::WriteAll(fd_, bytes, count));
  std::memcpy(buffer_ + held_, bytes, count);
  held_ += count;
  return {};
}

platform::Status DescriptorSink::Flush() {
  const size_t held = held_;
  // Cleared before the write, so a failed flush is not repeated.
  held_ = 0;
  if (held == 0) return {};
  return platform::Status::FromErrno(platform::WriteAll(fd_, buffer_, held));
}

}  // namespace pixspool::printer_language
