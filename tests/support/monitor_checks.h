#pragma once
// Checks of what the monitor view draws: a Sixel stream decoded by libsixel's sixel2png and
// compared with a picture in its colour map.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/temp_dir.h"

namespace pixspool::testing {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, rows top to bottom
  const uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

inline bool SixelDecoderThere() { return std::system("command -v sixel2png >/dev/null 2>&1") == 0; }

/// The picture sixel2png makes of `stream`; nullopt when it makes none.
inline std::optional<RgbImage> DecodeSixelPicture(const std::string& stream) {
  TempDir dir("sixel");
  if (dir.path().empty()) return std::nullopt;
  const std::filesystem::path in = dir / "in.six";
  const std::filesystem::path out = dir / "out.png";
  std::ofstream(in, std::ios::binary) << stream;
  std::optional<RgbImage> image;
  std::string command = "sixel2png -i '" + in.string() + "' -o '" + out.string() + "' 2>/dev/null";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (std::system(command.c_str()) == 0 && png_image_begin_read_from_file(&png, out.c_str())) {
    png.format = PNG_FORMAT_RGB;
    RgbImage decoded;
    decoded.width = static_cast<int>(png.width);
    decoded.height = static_cast<int>(png.height);
    decoded.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, decoded.rgb.data(), 0, nullptr)) image = decoded;
    png_image_free(&png);
  }
  return image;
}

/// Whether `image` is `picture` scaled to `width` x `height` in its colour map: every pixel has
/// the colour (within 3 of 255 a component, for the percentages Sixel colours are given in) of
/// one of the picture's pixels around the point it stands for.
inline ::testing::AssertionResult ShowsPicture(const RgbImage& image,
                                               const picture::Picture& picture, int width,
                                               int height) {
  if (image.width != width || image.height != height)
    return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height
                                         << ", not " << width << " x " << height;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double sx = (x + 0.5) * picture.width / width, sy = (y + 0.5) * picture.height / height;
      const uint8_t* got = image.At(x, y);
      bool near = false;
      for (int px : {static_cast<int>(sx - 0.5), static_cast<int>(sx + 0.5)})
        for (int py : {static_cast<int>(sy - 0.5), static_cast<int>(sy + 0.5)}) {
          if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
          const picture::MapColour& m = picture.colour_map[picture.colour[py][px]];
          near = near || (std::abs(got[0] - m.red) <= 3 && std::abs(got[1] - m.green) <= 3 &&
                          std::abs(got[2] - m.blue) <= 3);
        }
      if (!near && wrong++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(got[0]) + "," + std::to_string(got[1]) + "," + std::to_string(got[2]);
    }
  }
  if (wrong > 0)
    return ::testing::AssertionFailure() << wrong << " pixels not the picture's; first " << first;
  return ::testing::AssertionSuccess();
}

}  // namespace pixspool::testing
