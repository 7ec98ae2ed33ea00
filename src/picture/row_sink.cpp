// The luminances the readers and sinks share: a pixel, and a palette colour, laid over white.
#include "picture/row_sink.h"

namespace pixspool::picture {

int LuminanceOverWhite(const uint8_t* rgba) {
  int y = (299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2] + 500) / 1000;
  int a = rgba[3];
  if (a == 255) return y;
  return (y * a + 255 * (255 - a) + 127) / 255;
}

uint8_t PaletteLuminance(const PaletteColour& colour) {
  const uint8_t rgba[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  return static_cast<uint8_t>(LuminanceOverWhite(rgba));
}

}  // namespace pixspool::picture
