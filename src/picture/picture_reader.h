#pragma once
// Picture files (PNG; PBM, PGM and PPM, raw and plain) read into the option's picture: the
// layout, how another size is fitted, and how continuous tone becomes the option's colours.
#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/halftone.h"
#include "picture/picture.h"
#include "picture/row_sink.h"

namespace pixspool::picture {

/// How a picture of another size than the layout's becomes the layout's.
enum class Fit : uint8_t {
  kFit,      // proportions kept on paper, the whole picture shown, the rest paper white
  kFill,     // proportions kept on paper, the layout filled, the picture's overflow cut off
  kStretch,  // the picture's whole width and height to the layout's
};

/// Which of the option's layouts the picture is read into.
enum class Layout : uint8_t {
  kBySize,  // exactly 384 x 240: medium resolution; any other size high
  kHigh,    // 800 x 240, colours 0-3
  kMedium,  // 384 x 240, colours 0-15
};

/// How a picture file becomes the option's picture. The defaults are the interactive program's.
struct PictureLoad {
  Layout layout = Layout::kBySize;
  Halftone dither = Halftone::kAuto;
  Fit fit = Fit::kFit;
  /// Paper height over paper width of one of the option's pixels, for kFit and kFill.
  double pixel_aspect = 2.0;
  /// The layout's columns that reach the paper (0: all); the picture is placed inside them.
  int printed_width = 0;
};

/// The most pixels (width times height) a picture file may have: 8192 x 8192.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{8192} * 8192;
/// The widest and tallest a picture file may be.
inline constexpr uint32_t kMaxPictureSide = 65535;

/// Reads a picture file, recognised by its first bytes, from `file` (not closed) into `sink`: its
/// shape, then its rows. A failure naming the cause when the file or the sink refuses.
platform::Status ReadPictureRows(std::FILE* file, PictureRowSink& sink);
/// Checks a picture file's own size against the limits above; a failure naming why when refused.
platform::Status CheckPictureSize(uint64_t width, uint64_t height);

/// Reads a PNG, PNM, JPEG or GIF picture, recognised by its first bytes, from `file` (read to its end, not
/// closed) into `picture`. A picture of exactly the layout's size is taken pixel for pixel; any
/// other is scaled under `load.fit`. A failure naming the cause when it is refused.
platform::Status ReadPicture(std::FILE* file, const PictureLoad& load, Picture& picture);
/// ReadPicture of the file at `path`; the system's error and text when it cannot be opened.
platform::Status ReadPictureFile(const std::string& path, const PictureLoad& load,
                                 Picture& picture);

/// The fit a name spells ("fit", "fill", "stretch"); false if none.
bool ParseFit(const std::string& name, Fit& fit);

}  // namespace pixspool::picture
