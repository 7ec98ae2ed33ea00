#pragma once
// The picture the emulated option holds at start, as PIXSPOOL_PICTURE names it, read with
// PIXSPOOL_DITHER and PIXSPOOL_FIT.
#include <string>

#include "picture/picture.h"
#include "platform/environment.h"

namespace pixspool::platform {

enum class PictureChoice {
  kPicture,  // `picture` holds it
  kNone,     // "@none": no option fitted
  kRefused,  // the file named cannot be read or is refused; `error` says which and why
};

/// Fills `picture` as `environment` chooses: unset or empty the built-in high-resolution
/// picture, "@medium" the medium one, "@none" nothing, any other text a picture file.
/// kRefused with `error` one line: "picture FILE: CAUSE", or the setting that is not understood.
PictureChoice ChoosePicture(Environment& environment, Picture& picture, std::string& error);

}  // namespace pixspool::platform
