#pragma once
// Inside the picture readers: a picture's rows folded, as they are read, into the option's
// layout (placed, scaled and cropped under the fit), then turned into its colours.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture_reader.h"

namespace pixspool::platform {

class PictureFold {
 public:
  /// Plans the fold of a `width` x `height` picture whose samples are colour indexes (`indexed`)
  /// or luminances; false with `error` when its size is refused.
  bool Begin(uint32_t width, uint32_t height, bool indexed, const PictureLoad& load,
             Picture& picture, std::string& error);
  /// True when palette pictures are to be read as their indexes (else as their colours).
  static bool KeepsIndexes(const PictureLoad& load);
  /// Sets colour map entry `index` (0-15) of an indexed picture.
  void SetMapColour(int index, MapColour colour);
  /// Folds `count` colour indexes of source row y at x = first, first + step, ...; false with
  /// `error` when an index is above the layout's highest colour.
  bool AddIndexes(uint32_t y, uint32_t first, uint32_t step, uint32_t count, const uint8_t* indexes,
                  std::string& error);
  /// Folds `count` luminances (0 black to 255 white) of source row y, placed as AddIndexes.
  void AddLuminance(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                    const uint8_t* luminance);
  /// Completes the picture after the last row: averages, then grey levels or dithering.
  void Finish();

 private:
  struct Axis {
    // For each pixel of the placed area: the source span [from, to) it averages and the source
    // pixel under its centre.
    std::vector<uint32_t> from, to, centre;
    int offset = 0;  // where the placed area starts in the layout
  };
  Picture* picture_ = nullptr;
  PictureLoad load_;
  bool indexed_ = false;
  int max_colour_ = 3;
  Axis x_, y_;
  bool one_to_one_ = false;     // each placed pixel is one source pixel: no sums
  std::vector<uint64_t> sums_;  // luminance summed over each placed pixel's source area
};

/// Luminance of an RGBA pixel laid over white paper, 0 (black) to 255 (white).
int LuminanceOverWhite(const uint8_t* rgba);

/// The PNG reader: `file` positioned after the 8-byte signature.
bool ReadPngAfterSignature(std::FILE* file, const PictureLoad& load, Picture& picture,
                           std::string& error);
/// The PNM reader: `file` positioned after "P" and the format digit `format` ('1' to '6').
bool ReadPnmAfterMagic(std::FILE* file, char format, const PictureLoad& load, Picture& picture,
                       std::string& error);

}  // namespace pixspool::platform
