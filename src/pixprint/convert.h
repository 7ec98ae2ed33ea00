#pragma once
// A picture file to a printer stream, in memory and at once: the picture brought into the
// option's layout under the settings, then dumped with the interactive program's engine.
#include <cstdio>
#include <string>

#include "capture/byte_sink.h"
#include "capture/dump.h"
#include "picture/picture.h"
#include "picture/picture_reader.h"

namespace pixspool::pixprint {

/// What to print and how.
struct ConvertSettings {
  DumpPlan plan;  // resolution, size, protocol, negative, the colours that print black
  platform::Dither dither = platform::Dither::kAuto;
  platform::Fit fit = platform::Fit::kFit;
};

enum class ConvertEnd {
  kDone,            // the whole stream was written
  kPictureRefused,  // the picture could not be read or was refused; nothing was written
  kWriteFailed,     // a write to the sink failed; what went before it was written
};

struct ConvertResult {
  ConvertEnd end = ConvertEnd::kDone;
  std::string error;  // the cause, as one line's text
};

/// How a picture file is read for `settings`: its layout, dither, fit, and the printed pixel's
/// proportions.
platform::PictureLoad PictureLoadFor(const ConvertSettings& settings);

/// Writes the printer stream of `picture` (in the layout of `plan`) to `out`.
DumpOutcome PrintPicture(const platform::Picture& picture, const DumpPlan& plan, ByteSink& out);

/// Reads a picture file (PNG, PNM, JPEG, GIF) from `in` and writes its printer stream under `settings` to `out`.
ConvertResult ConvertPicture(std::FILE* in, const ConvertSettings& settings, ByteSink& out);

}  // namespace pixspool::pixprint
