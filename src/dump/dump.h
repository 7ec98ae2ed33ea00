#pragma once
// The dump: the picture from a plane source, under a plan, to a byte sink as a printer stream,
// with an observer that may stop it between bands and is told the share done.
#include <cstdint>

#include "dump/plane_source.h"
#include "printer_language/byte_sink.h"
#include "printer_language/protocol.h"

namespace pixspool::dump {

/// What to dump and how, fixed before the dump begins.
struct DumpPlan {
  bool high_resolution = true;  // 800 x 240 in 2 planes; false: 384 x 240 in 4 planes
  bool small_size = true;       // dot for dot; false: full page, turned, expanded dots
  printer_language::Protocol protocol = printer_language::Protocol::kSixelLa50;
  bool negative = false;        // selected colours print white, the others black
  /// Entry i true: pixels of colour i print black (white when negative).
  bool colour_selection[16] = {false, true, true, true, true, true, true, true,
                               true,  true, true, true, true, true, true, true};
};

/// Asked before each band whether to stop, and told the share done.
class DumpObserver {
 public:
  virtual ~DumpObserver() = default;
  /// Called once, before the prologue is written.
  virtual void DumpBegins() {}
  /// Called before each band (each byte column of the large dump); true stops the dump there.
  virtual bool StopRequested() = 0;
  /// The share of the picture done, 0 up to 100, shown before each band is read.
  virtual void ShowPercent(double percent) = 0;
};

/// Never stops, never pauses, shows nothing.
class NeverStop final : public DumpObserver {
 public:
  bool StopRequested() override { return false; }
  void ShowPercent(double) override {}
};

enum class DumpEnd : uint8_t { kCompleted, kAborted, kWriteFailed };

struct DumpOutcome {
  DumpEnd end = DumpEnd::kCompleted;
  platform::Status status;  // kWriteFailed: the failure of the write that failed
};

/// Writes the whole dump of `planes` under `plan` to `sink`: the prologue, every line, the
/// epilogue. A stop ends it after the last complete band, epilogue written (kAborted); a failed
/// write ends it at once, nothing more written (kWriteFailed). Allocates nothing per band or line.
DumpOutcome WriteDump(const DumpPlan& plan, PlaneSource& planes, printer_language::ByteSink& sink,
                      DumpObserver& observer);

}  // namespace pixspool::dump
