#pragma once
// OutputFile: the run's one output stream, bound to the output name: the printer device "PRN"
// or a disk file. Every operation returns its result (the status, and on failure its cause) that
// the caller tests at once; no operation ends the program by itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/dos_files.h"
#include "printer_language/byte_sink.h"

namespace pixspool::run {

class OutputFile final : public printer_language::ByteSink {
 public:
  /// Bound to `name` among `files`; no I/O happens.
  OutputFile(platform::DosFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
  /// A stream still open is left as it is: the ends after a failed write do not close it.
  ~OutputFile() override = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates the bound file (an existing file is emptied); a stream still open is closed first.
  platform::Status Create();
  /// Writes `count` bytes to the open stream (EBADF when none is open); the write's result.
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Hands on what is buffered and closes the stream (EBADF when none is open).
  platform::Status Close();
  const std::string& Name() const { return name_; }

 private:
  platform::DosFiles& files_;
  std::string name_;
  int handle_ = 0;
  bool open_ = false;
};

}  // namespace pixspool::run
