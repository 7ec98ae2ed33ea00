// A picture file to a printer stream through the dump engine, fed from memory, never pausing.
#include "pixprint/convert.h"

#include <cstring>
#include <memory>

#include "capture/plane_source.h"
#include "pixprint/paper.h"

namespace pixspool::pixprint {

platform::PictureLoad PictureLoadFor(const ConvertSettings& settings) {
  platform::PictureLoad load;
  load.layout = settings.plan.high_resolution ? platform::Layout::kHigh : platform::Layout::kMedium;
  load.dither = settings.dither;
  load.fit = settings.fit;
  load.pixel_aspect = PixelAspect(settings.plan);
  load.printed_width = PrintedWidth(settings.plan);
  return load;
}

DumpOutcome PrintPicture(const platform::Picture& picture, const DumpPlan& plan, ByteSink& out) {
  BitmapPlaneSource planes(picture);
  NeverStop never_stop;
  return WriteDump(plan, planes, out, never_stop);
}

ConvertResult ConvertPicture(std::FILE* in, const ConvertSettings& settings, ByteSink& out) {
  ConvertResult result;
  auto picture = std::make_unique<platform::Picture>();
  if (!platform::ReadPicture(in, PictureLoadFor(settings), *picture, result.error)) {
    result.end = ConvertEnd::kPictureRefused;
    return result;
  }
  const DumpOutcome outcome = PrintPicture(*picture, settings.plan, out);
  if (outcome.end == DumpEnd::kWriteFailed) {
    result.end = ConvertEnd::kWriteFailed;
    result.error = std::strerror(outcome.error);
  }
  return result;
}

}  // namespace pixspool::pixprint
