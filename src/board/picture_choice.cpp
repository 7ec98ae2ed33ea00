// The choice of the emulated option's picture from PIXSPOOL_PICTURE, PIXSPOOL_DITHER and
// PIXSPOOL_FIT.
#include "board/picture_choice.h"

#include "picture/picture_reader.h"
#include "platform/environment.h"

namespace pixspool::board {

namespace {

// The setting `name`, or "" when it is not set.
std::string Setting(platform::Environment& environment, const char* name) {
  std::string value;
  if (!environment.Lookup(name, value)) value.clear();
  return value;
}

}  // namespace

ChosenPicture ChoosePicture(platform::Environment& environment, picture::Picture& picture) {
  const std::string name = Setting(environment, "PIXSPOOL_PICTURE");
  if (name.empty()) {
    picture::BuiltInHighPicture(picture);
    return {};
  }
  if (name == "@medium") {
    picture::BuiltInMediumPicture(picture);
    return {};
  }
  if (name == "@none") return {PictureChoice::kNone, {}};

  // Pictures of other sizes than the option's are fitted for the 2:1 dots of the LA50, the
  // LA100 (whose lines are widened to match) and the corrected Epson output.
  picture::PictureLoad load;
  const std::string dither = Setting(environment, "PIXSPOOL_DITHER"),
                    fit = Setting(environment, "PIXSPOOL_FIT");
  if (!dither.empty() && !picture::ParseHalftone(dither, load.dither)) {
    return {PictureChoice::kRefused,
            platform::Status::Failure("PIXSPOOL_DITHER " + dither +
                            ": not auto, none, floyd-steinberg or ordered")};
  }
  if (!fit.empty() && !picture::ParseFit(fit, load.fit)) {
    return {PictureChoice::kRefused,
            platform::Status::Failure("PIXSPOOL_FIT " + fit + ": not fit, fill or stretch")};
  }
  if (platform::Status read = picture::ReadPictureFile(name, load, picture); !read.Ok())
    return {PictureChoice::kRefused, read.Prefixed("picture " + name + ": ")};
  return {};
}

}  // namespace pixspool::board
