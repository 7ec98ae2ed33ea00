#pragma once
// Printer streams back to paper: the dots a Sixel or Epson stream prints, and a PNG of the page
// with every dot at its true proportions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/byte_sink.h"
#include "capture/dump.h"
#include "pixprint/paper.h"

namespace pixspool::pixprint {

/// The dots printed on a page, row by row from the top left; a dot is 1, paper 0.
struct DotPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;
  DotPage() = default;
  DotPage(int w, int h) : width(w), height(h), dots(static_cast<size_t>(w) * h, 0) {}
  bool At(int x, int y) const { return dots[static_cast<size_t>(y) * width + x] != 0; }
  void Set(int x, int y, bool on) { dots[static_cast<size_t>(y) * width + x] = on; }
};

/// The dots a Sixel stream prints: every dot of its graphics (ESC P ... q up to ESC \), with or
/// without raster attributes, whatever its colours (the printers have one ink). Text outside the
/// graphics is skipped. False with `error` when it holds no Sixel graphics.
bool DecodeSixel(const uint8_t* bytes, size_t count, DotPage& page, std::string& error);

/// The dots an Epson bit-image stream as pixprint writes it prints: ESC @, then records of
/// ESC L with its count and pin bytes (bit 7 the top needle), ESC J n (n/216 inch down) and CR.
/// False with `error` naming the first byte that is none of these.
bool DecodeEpson(const uint8_t* bytes, size_t count, DotPage& page, std::string& error);

/// Writes `page` to `out` as a black-on-white PNG, each dot `dot.width` x `dot.height` pixels,
/// at `dot.pixels_per_inch`. 0, or the error number of the write that failed.
int WritePagePng(const DotPage& page, const DotShape& dot, ByteSink& out);

/// The PNG of the page that the printer of `protocol` prints from `stream`; false with `error`
/// when the stream is not that printer's. 0 in `write_error`, or the errno of a failed write.
bool RenderStream(const std::vector<uint8_t>& stream, Protocol protocol, ByteSink& out,
                  std::string& error, int& write_error);

}  // namespace pixspool::pixprint
