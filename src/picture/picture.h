#pragma once
// Pictures in the emulated option's terms, and the built-in test pictures.
#include <cstdint>
#include <memory>

namespace pixspool::picture {

/// One RGB colour of the option's colour map, 0-255 per component.
struct MapColour {
  uint8_t red = 0, green = 0, blue = 0;
};

/// A picture in the option's terms: a colour index per pixel, and a colour map for the preview.
struct Picture {
  bool high_resolution = true;  // 800 x 240, colours 0-3; false: 384 x 240, colours 0-15
  int width = 800;              // 800 or 384
  int height = 240;
  uint8_t colour[240][800] = {};  // [y][x]; only the first `width` columns are used
  MapColour colour_map[16];
};

/// Bit `plane` of the eight colour indexes at `colours`, gathered into the byte that plane of the
/// option's bitmap holds for them: the first colour in bit 7, the eighth in bit 0.
uint8_t PlaneByte(const uint8_t* colours, int plane);

/// Makes `picture` all colour 0 at the given resolution, with the default colour map.
void ClearPicture(Picture& picture, bool high_resolution);
/// The built-in high-resolution test picture (800 x 240, colours 0 to 3).
void BuiltInHighPicture(Picture& picture);
/// The built-in medium-resolution picture (384 x 240, colours 0 to 15).
void BuiltInMediumPicture(Picture& picture);
/// A new picture holding the built-in high-resolution picture, or the medium one.
std::unique_ptr<Picture> BuiltInPicture(bool high_resolution);

}  // namespace pixspool::picture
