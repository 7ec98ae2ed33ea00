// The choice of the emulated option's picture from PIXSPOOL_PICTURE, PIXSPOOL_DITHER and
// PIXSPOOL_FIT.
#include "board/picture_choice.h"

#include "platform/environment.h"
#include "picture/picture_reader.h"

namespace pixspool::platform {

namespace {

// The setting `name`, or "" when it is not set.
std::string Setting(Environment& environment, const char* name) {
  std::string value;
  if (!environment.Lookup(name, value)) value.clear();
  return value;
}

}  // namespace

ChosenPicture ChoosePicture(Environment& environment, Picture& picture) {
  const std::string name = Setting(environment, "PIXSPOOL_PICTURE");
  if (name.empty()) {
    BuiltInHighPicture(picture);
    return {};
  }
  if (name == "@medium") {
    BuiltInMediumPicture(picture);
    return {};
  }
  if (name == "@none") return {PictureChoice::kNone, {}};

  // Pictures of other sizes than the option's are fitted for the 2:1 dots of the LA50, the
  // LA100 (whose lines are widened to match) and the corrected Epson output.
  PictureLoad load;
  const std::string dither = Setting(environment, "PIXSPOOL_DITHER"),
                    fit = Setting(environment, "PIXSPOOL_FIT");
  if (!dither.empty() && !ParseDither(dither, load.dither)) {
    return {PictureChoice::kRefused,
            Status::Failure("PIXSPOOL_DITHER " + dither +
                            ": not auto, none, floyd-steinberg or ordered")};
  }
  if (!fit.empty() && !ParseFit(fit, load.fit)) {
    return {PictureChoice::kRefused,
            Status::Failure("PIXSPOOL_FIT " + fit + ": not fit, fill or stretch")};
  }
  if (Status read = ReadPictureFile(name, load, picture); !read.Ok())
    return {PictureChoice::kRefused, read.Prefixed("picture " + name + ": ")};
  return {};
}

}  // namespace pixspool::platform
