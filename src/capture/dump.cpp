// The whole dump: the protocol's encoder, the scan of the chosen size, prologue and epilogue.
#include "capture/dump.h"

#include <utility>

#include "capture/epson_encoder.h"
#include "capture/large_scan.h"
#include "capture/line_builders.h"
#include "capture/sixel_encoder.h"
#include "capture/small_scan.h"

namespace pixspool {
namespace {

DumpOutcome WriteWith(LineEncoder& encoder, const DumpPlan& plan, PlaneSource& planes,
                      DumpObserver& observer) {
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

DumpOutcome WriteDump(const DumpPlan& plan, PlaneSource& planes, ByteSink& sink,
                      DumpObserver& observer) {
  if (IsSixel(plan.protocol)) {
    SixelEncoder encoder(sink, plan.small_size, plan.protocol == Protocol::kSixelLa100);
    return WriteWith(encoder, plan, planes, observer);
  }
  EpsonEncoder encoder(sink, plan.protocol == Protocol::kEpsonCorrected);
  return WriteWith(encoder, plan, planes, observer);
}

}  // namespace pixspool
