#pragma once
// OutputFile: the run's one output stream, bound to the output name: the printer device "PRN"
// or a disk file. Every operation returns an I/O result (0 for success) that the caller tests at
// once; no operation ends the program by itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "capture/byte_sink.h"

namespace pixspool {

class OutputFile final : public ByteSink {
 public:
  /// Bound to `name`; no I/O happens.
  explicit OutputFile(std::string name) : name_(std::move(name)) {}
  /// A stream still open is left as it is: the ends after a failed write do not close it.
  ~OutputFile() override = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates the bound file (an existing file is emptied); a stream still open is closed first.
  int Create();
  /// Writes `count` bytes to the open stream (EBADF when none is open).
  int Write(const uint8_t* bytes, size_t count) override;
  /// Hands on what is buffered and closes the stream (EBADF when none is open).
  int Close();
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  int handle_ = 0;
  bool open_ = false;
};

}  // namespace pixspool
