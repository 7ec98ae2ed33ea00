#pragma once
// The picture the emulated option holds at start, as PIXSPOOL_PICTURE names it, read with
// PIXSPOOL_DITHER and PIXSPOOL_FIT.
#include <string>

#include "picture/picture.h"
#include "platform/environment.h"
#include "platform/status.h"

namespace pixspool::board {

enum class PictureChoice {
  kPicture,  // `picture` holds it
  kNone,     // "@none": no option fitted
  kRefused,  // the file named cannot be read or is refused; the status says which and why
};

/// What ChoosePicture chose, and for kRefused the failure.
struct ChosenPicture {
  PictureChoice choice = PictureChoice::kPicture;
  platform::Status status;
};

/// Fills `picture` as `environment` chooses: unset or empty the built-in high-resolution
/// picture, "@medium" the medium one, "@none" nothing, any other text a picture file.
/// kRefused with a failure whose cause is one line: "picture FILE: CAUSE", or the setting that
/// is not understood.
ChosenPicture ChoosePicture(platform::Environment& environment, picture::Picture& picture);

}  // namespace pixspool::board
