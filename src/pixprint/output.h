#pragma once
// pixprint's output, written only once it is whole: to standard output, or to a file that is
// replaced in one step, so that a failed run leaves no partial file behind.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "printer_language/byte_sink.h"

namespace pixspool::pixprint {

/// Writes `bytes` to `path` ("-" or "": standard output). A regular file (or a new one) is
/// written beside its place under a temporary name and renamed over it once written; a device
/// or a FIFO is written directly (a FIFO that nothing reads fails at once, ENXIO; a terminal
/// device, such as a serial printer's line, without its output processing, LF as LF); a symbolic
/// link stays one, the file it leads to replaced or made. Success, or the failing call's error
/// number with OutputFailure's cause (nothing left behind under the temporary name).
platform::Status WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes);

/// The cause of the failure `error` of writing to `path`, as one phrase: its error text, with
/// the FIFO that nothing reads named as such.
std::string OutputFailure(const std::string& path, int error);

/// The same output written as it is made, through a fixed buffer: standard output, a device or
/// a FIFO directly; a regular file under the temporary name until Commit puts it in its place.
/// An output neither committed nor abandoned is abandoned when destroyed.
class StreamedOutput final : public printer_language::ByteSink {
 public:
  StreamedOutput() = default;
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;
  ~StreamedOutput() override;
  /// Opens `path` as WriteOutput would write it. Every failure of the output from here on
  /// carries its error number and OutputFailure's cause for `path`.
  platform::Status Open(const std::string& path);
  /// Buffers `bytes`, writing the buffer out when full; the write's result.
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Writes what is buffered, closes, and puts a file in its place; the result (on failure a
  /// file is left nowhere).
  platform::Status Commit();
  /// Removes the temporary file, if any; a device or a pipe is sent what is buffered (so that
  /// a stream ended before it is sent ended), then closed.
  void Abandon();

 private:
  int OpenPath(const std::string& path);  // Open's work: 0 or the error number
  int CommitFile();
  platform::Status Result(int error) const;  // success for 0, else the failure for named_
  std::string named_;  // the path given to Open
  int fd_ = -1;
  bool owns_fd_ = false;
  platform::RawTerminalOutput raw_terminal_;  // a terminal device written without CR before LF
  std::string temporary_;  // "" unless writing a regular file under its temporary name
  std::string target_;
  printer_language::DescriptorSink buffered_;
};

}  // namespace pixspool::pixprint
