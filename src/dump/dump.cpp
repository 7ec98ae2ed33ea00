// The whole dump: the protocol's encoder, the scan of the chosen size, prologue and epilogue.
#include "dump/dump.h"

#include <utility>

#include "dump/large_scan.h"
#include "dump/line_builders.h"
#include "dump/small_scan.h"
#include "printer_language/epson_encoder.h"
#include "printer_language/sixel_encoder.h"

namespace pixspool::dump {
namespace {

DumpOutcome WriteWith(printer_language::LineEncoder& encoder, const DumpPlan& plan,
                      PlaneSource& planes, DumpObserver& observer) {
  observer.DumpBegins();
  if (platform::Status result = encoder.BeginGraphics(); !result.Ok())
    return {DumpEnd::kWriteFailed, std::move(result)};
  LineBuilder lines(plan.high_resolution, encoder);
  const DumpOutcome scanned = plan.small_size ? ScanSmall(plan, planes, lines, observer)
                                              : ScanLarge(plan, planes, lines, observer);
  if (scanned.end == DumpEnd::kWriteFailed) return scanned;
  // After the last band and after a stop alike, so that the stream is always well formed.
  if (platform::Status result = encoder.EndGraphics(); !result.Ok())
    return {DumpEnd::kWriteFailed, std::move(result)};
  return scanned;
}

}  // namespace

DumpOutcome WriteDump(const DumpPlan& plan, PlaneSource& planes, printer_language::ByteSink& sink,
                      DumpObserver& observer) {
  if (printer_language::IsSixel(plan.protocol)) {
    printer_language::SixelEncoder encoder(
        sink, plan.small_size, plan.protocol == printer_language::Protocol::kSixelLa100);
    return WriteWith(encoder, plan, planes, observer);
  }
  printer_language::EpsonEncoder encoder(
      sink, plan.protocol == printer_language::Protocol::kEpsonCorrected);
  return WriteWith(encoder, plan, planes, observer);
}

}  // namespace pixspool::dump
