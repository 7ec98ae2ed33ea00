#include "platform/picture.h"

namespace pixspool::platform {

void BuiltInHighPicture(Picture& picture) { picture = Picture{}; }
void BuiltInMediumPicture(Picture& picture) {
  picture = Picture{};
  picture.high_resolution = false;
  picture.width = 384;
}
bool LoadPngPicture(const std::string&, Picture&, std::string& error) {
  error = "not yet";
  return false;
}

}  // namespace pixspool::platform
