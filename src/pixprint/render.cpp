// Printer streams back to paper: Sixel and Epson decoders and the PNG of the printed page.
#include "pixprint/render.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pixspool::pixprint {

namespace {

constexpr uint8_t kEsc = 0x1B;
// The largest page a stream may describe, in dots: a hostile stream cannot make us allocate more.
constexpr int kMaxPageSide = 65535;
constexpr uint64_t kMaxPageDots = uint64_t{1} << 26;

// A page that grows as dots are set.
class Canvas {
 public:
  // Makes the page reach (x, y); false when that lies beyond the largest page.
  bool Reach(int64_t x, int64_t y) {
    if (!Fits(x, y)) return false;
    width_ = std::max<int>(width_, static_cast<int>(x) + 1);
    height_ = std::max<int>(height_, static_cast<int>(y) + 1);
    return true;
  }
  // True when a page reaching (x, y) is within the largest page.
  bool Fits(int64_t x, int64_t y) const {
    if (x >= kMaxPageSide || y >= kMaxPageSide) return false;
    return uint64_t(std::max<int64_t>(width_, x + 1)) * std::max<int64_t>(height_, y + 1) <= kMaxPageDots;
  }
  // Sets a dot inside a page that Fits.
  void Set(int x, int y) {
    height_ = std::max(height_, y + 1);
    if (static_cast<size_t>(y) >= rows_.size()) rows_.resize(y + 1);
    auto& row = rows_[y];
    if (static_cast<size_t>(x) >= row.size()) row.resize(x + 1, 0);
    row[x] = 1;
  }
  void Finish(DotPage& page) const {
    page.width = width_;
    page.height = height_;
    page.dots.assign(static_cast<size_t>(width_) * height_, 0);
    for (size_t y = 0; y < rows_.size(); ++y)
      std::copy(rows_[y].begin(), rows_[y].end(), page.dots.begin() + y * width_);
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> rows_;
};

std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", byte);
  return text;
}

constexpr char kTooLarge[] = "the page it describes is larger than 65535 dots a side or 67108864 dots";

}  // namespace

bool DecodeSixel(const uint8_t* bytes, size_t count, DotPage& page, std::string& error) {
  Canvas canvas;
  bool graphics_seen = false;
  int64_t band_y = 0;  // the top row of the current six-dot band
  size_t at = 0;
  auto number = [&](uint32_t& value) {
    value = 0;
    bool digits = false;
    while (at < count && bytes[at] >= '0' && bytes[at] <= '9') {
      value = std::min<uint32_t>(value * 10 + (bytes[at++] - '0'), 1u << 24);
      digits = true;
    }
    return digits;
  };
  while (at < count) {
    // Outside graphics: look for ESC P (or the 8-bit DCS), then its parameters and "q".
    const bool dcs = bytes[at] == 0x90 || (bytes[at] == kEsc && at + 1 < count && bytes[at + 1] == 'P');
    if (!dcs) {
      ++at;
      continue;
    }
    at += bytes[at] == 0x90 ? 1 : 2;
    while (at < count && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
    if (at >= count || bytes[at] != 'q') continue;  // another device control string
    ++at;
    graphics_seen = true;
    int64_t x = 0;
    bool band_used = false;
    while (at < count) {
      const uint8_t c = bytes[at];
      if (c == 0x9C || (c == kEsc && at + 1 < count && bytes[at + 1] == '\\')) {
        at += c == 0x9C ? 1 : 2;
        break;
      }
      if (c == kEsc) break;  // anything else ends the graphics too
      ++at;
      uint32_t repeat = 1;
      uint8_t code = c;
      if (c == '!') {
        number(repeat);
        if (at >= count) break;
        code = bytes[at++];
      } else if (c == '"') {
        // Raster attributes: aspect numerator and denominator, then the picture's size, which
        // the page holds at least.
        uint32_t values[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
          number(values[i]);
          if (i < 3 && (at >= count || bytes[at] != ';')) break;
          if (i < 3) ++at;
        }
        if ((values[2] > 0 || values[3] > 0) &&
            !canvas.Reach(std::max<int64_t>(values[2], 1) - 1, band_y + std::max<int64_t>(values[3], 1) - 1)) {
          error = kTooLarge;
          return false;
        }
        continue;
      } else if (c == '#') {
        // A colour: selected or defined; the printers have one ink.
        uint32_t ignored;
        number(ignored);
        while (at < count && bytes[at] == ';') {
          ++at;
          number(ignored);
        }
        continue;
      } else if (c == '$') {
        x = 0;
        continue;
      } else if (c == '-') {
        x = 0;
        band_y += 6;
        band_used = false;
        continue;
      }
      if (code < 63 || code > 126) continue;  // blanks and line ends inside graphics
      if (repeat == 0) repeat = 1;
      if (!canvas.Reach(x + repeat - 1, band_y + 5)) {
        error = kTooLarge;
        return false;
      }
      band_used = true;
      const int bits = code - 63;
      if (bits != 0)
        for (uint32_t i = 0; i < repeat; ++i)
          for (int b = 0; b < 6; ++b)
            if (bits & (1 << b)) canvas.Set(static_cast<int>(x + i), static_cast<int>(band_y + b));
      x += repeat;
    }
    // The next graphics begin below what these printed.
    if (band_used) band_y += 6;
  }
  if (!graphics_seen) {
    error = "not a Sixel stream: no ESC P q";
    return false;
  }
  canvas.Finish(page);
  return true;
}

bool DecodeEpson(const uint8_t* bytes, size_t count, DotPage& page, std::string& error) {
  Canvas canvas;
  int64_t x = 0, y216 = 0;  // across in dots, down in 1/216 inch
  size_t at = 0;
  auto refuse = [&](const std::string& what) {
    error = "not an Epson stream as pixprint writes it: " + what + " at offset " + std::to_string(at);
    return false;
  };
  if (count < 2 || bytes[0] != kEsc || bytes[1] != '@') return refuse("no ESC @");
  while (at < count) {
    const uint8_t c = bytes[at];
    if (c == '\r') {
      x = 0;
      ++at;
      continue;
    }
    if (c != kEsc) return refuse("byte " + Hex(c));
    if (at + 1 >= count) return refuse("ESC at the end");
    const uint8_t command = bytes[at + 1];
    if (command == '@') {
      at += 2;
    } else if (command == 'J') {
      if (at + 2 >= count) return refuse("ESC J cut short");
      y216 += bytes[at + 2];
      at += 3;
    } else if (command == 'L') {
      if (at + 3 >= count) return refuse("ESC L cut short");
      const size_t columns = bytes[at + 2] + 256u * bytes[at + 3];
      if (at + 4 + columns > count) return refuse("ESC L with its pin bytes cut short");
      const int64_t top = (y216 + 1) / 3;  // 1/72 inch rows
      if (columns > 0 && !(canvas.Fits(x + columns - 1, top + 7) && canvas.Reach(x + columns - 1, top))) {
        error = kTooLarge;
        return false;
      }
      const uint8_t* pins = bytes + at + 4;
      for (size_t i = 0; i < columns; ++i)
        for (int pin = 0; pin < 8; ++pin)
          if (pins[i] & (0x80 >> pin)) canvas.Set(static_cast<int>(x + i), static_cast<int>(top + pin));
      x += columns;
      at += 4 + columns;
    } else {
      return refuse("ESC " + Hex(command));
    }
  }
  // The page is as long as the paper advanced, or its lowest dot.
  if (y216 >= 3 && !canvas.Reach(0, (y216 + 1) / 3 - 1)) {
    error = kTooLarge;
    return false;
  }
  canvas.Finish(page);
  return true;
}

namespace {

// Plain data only: a libpng error leaves by longjmp.
struct PngWriteContext {
  ByteSink* out = nullptr;
  int write_error = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* row = nullptr;
};

void PngWriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
  ctx->write_error = ctx->out->Write(data, length);
  if (ctx->write_error != 0) png_error(png, "write failed");
}
void PngFlush(png_structp) {}
void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWriteWarning(png_structp, png_const_charp) {}

bool WritePng(PngWriteContext& ctx, const DotPage& page, const DotShape& dot) {
  ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWriteWarning);
  if (ctx.png != nullptr) ctx.info = png_create_info_struct(ctx.png);
  if (ctx.png == nullptr || ctx.info == nullptr) {
    ctx.write_error = ENOMEM;
    return false;
  }
  png_structp png = ctx.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &ctx, PngWriteBytes, PngFlush);
  const uint32_t width = static_cast<uint32_t>(std::max(page.width, 1) * dot.width);
  const uint32_t height = static_cast<uint32_t>(std::max(page.height, 1) * dot.height);
  png_set_IHDR(png, ctx.info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<uint32_t>(dot.pixels_per_inch / 0.0254 + 0.5);
  png_set_pHYs(png, ctx.info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, ctx.info);
  const size_t row_bytes = (width + 7) / 8;
  ctx.row = static_cast<uint8_t*>(std::malloc(row_bytes));
  if (ctx.row == nullptr) {
    ctx.write_error = ENOMEM;
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const int dot_y = static_cast<int>(y / dot.height);
    if (y % dot.height == 0) {
      // A grey bit of 1 is white paper, 0 a dot.
      std::memset(ctx.row, 0xFF, row_bytes);
      if (dot_y < page.height)
        for (int dot_x = 0; dot_x < page.width; ++dot_x) {
          if (!page.At(dot_x, dot_y)) continue;
          for (int i = 0; i < dot.width; ++i) {
            const uint32_t px = static_cast<uint32_t>(dot_x * dot.width + i);
            ctx.row[px / 8] &= static_cast<uint8_t>(~(0x80 >> (px % 8)));
          }
        }
    }
    png_write_row(png, ctx.row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

int WritePagePng(const DotPage& page, const DotShape& dot, ByteSink& out) {
  PngWriteContext ctx;
  ctx.out = &out;
  const bool written = WritePng(ctx, page, dot);
  png_destroy_write_struct(&ctx.png, &ctx.info);
  std::free(ctx.row);
  if (written) return 0;
  return ctx.write_error != 0 ? ctx.write_error : EIO;
}

bool RenderStream(const std::vector<uint8_t>& stream, Protocol protocol, ByteSink& out,
                  std::string& error, int& write_error) {
  write_error = 0;
  DotPage page;
  const bool decoded = IsSixel(protocol) ? DecodeSixel(stream.data(), stream.size(), page, error)
                                         : DecodeEpson(stream.data(), stream.size(), page, error);
  if (!decoded) return false;
  write_error = WritePagePng(page, PrinterDot(protocol), out);
  return true;
}

}  // namespace pixspool::pixprint
