#pragma once
// CUPS raster streams made in memory with libcups's own writer, and read back from memory: the
// pages a rasteriser would hand to rastertopixprint.
#include <cups/raster.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace pixspool::testing {

/// A page to write: its size in points, resolution, depth and colour space, and its pixels.
struct RasterPage {
  unsigned width_points = 612, height_points = 792;  // Letter
  unsigned dpi_across = 144, dpi_down = 72;
  unsigned bits = 8;                                  // 1 or 8
  cups_cspace_t space = CUPS_CSPACE_W;
  unsigned pixels_wide = 0, pixels_high = 0;  // the lines' size; 0: the whole paper's
  /// The lightness of pixel (x, y), 0 black to 255 white (1-bit pages: below 128 prints).
  std::function<int(unsigned, unsigned)> light = [](unsigned, unsigned) { return 255; };
};

/// A Letter page at `across` x 72 dpi, like a document's: a grey photo in the top half (a ramp
/// with a disc), lines of black "text" below.
inline RasterPage DocumentPage(unsigned across) {
  RasterPage page;
  page.dpi_across = across;
  page.light = [across](unsigned x, unsigned y) {
    const double u = double(x) / across, v = y / 72.0;  // inches
    if (v > 1 && v < 5 && u > 1 && u < 7.5) {
      const double dx = u - 4.25, dy = v - 3;
      return dx * dx + dy * dy < 1.5 ? 40 : static_cast<int>(255 * (u - 1) / 6.5);
    }
    if (v > 5.5 && v < 10 && u > 1 && u < 7.5 && static_cast<int>(v * 6) % 2 == 0)
      return (x / 3 + y) % 7 < 4 ? 0 : 255;
    return 255;
  };
  return page;
}

namespace raster_detail {
inline ssize_t Append(void* context, unsigned char* bytes, size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<char*>(bytes), count);
  return static_cast<ssize_t>(count);
}
}  // namespace raster_detail

/// The raster stream of `pages` (`copies` times each page, in order), as libcups writes it.
inline std::string RasterBytes(const std::vector<RasterPage>& pages, cups_mode_t mode = CUPS_RASTER_WRITE) {
  std::string bytes;
  cups_raster_t* raster = cupsRasterOpenIO(raster_detail::Append, &bytes, mode);
  for (const RasterPage& page : pages) {
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.PageSize[0] = page.width_points;
    header.PageSize[1] = page.height_points;
    header.HWResolution[0] = page.dpi_across;
    header.HWResolution[1] = page.dpi_down;
    header.cupsWidth = page.pixels_wide != 0 ? page.pixels_wide : page.width_points * page.dpi_across / 72;
    header.cupsHeight = page.pixels_high != 0 ? page.pixels_high : page.height_points * page.dpi_down / 72;
    header.cupsBitsPerColor = page.bits;
    header.cupsBitsPerPixel = page.bits;
    header.cupsBytesPerLine = (header.cupsWidth * page.bits + 7) / 8;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = page.space;
    header.cupsNumColors = 1;
    cupsRasterWriteHeader2(raster, &header);
    std::string line(header.cupsBytesPerLine, '\0');
    const bool k = page.space == CUPS_CSPACE_K;
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      std::fill(line.begin(), line.end(), '\0');
      for (unsigned x = 0; x < header.cupsWidth; ++x) {
        const int light = page.light(x, y);
        if (page.bits == 8) {
          line[x] = static_cast<char>(k ? 255 - light : light);
        } else if ((light >= 128) != k) {
          line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
        }
      }
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(line.data()), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  return bytes;
}

/// Reads a raster stream from memory, for cupsRasterOpenIO.
struct RasterReader {
  const std::string* bytes;
  size_t at = 0;
  static ssize_t Read(void* context, unsigned char* out, size_t count) {
    auto* self = static_cast<RasterReader*>(context);
    const size_t n = std::min(count, self->bytes->size() - self->at);
    std::memcpy(out, self->bytes->data() + self->at, n);
    self->at += n;
    return static_cast<ssize_t>(n);
  }
};

}  // namespace pixspool::testing
