// A printed page as a PNG (libpng), each dot a block of pixels at its true proportions.
#include "pixprint/page_png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace pixspool::pixprint {

namespace {

// A page's rows as the PNG writer takes them: row y's first `length` dots (the rest paper).
struct PageRows {
  // Dots across and rows down. Either may be 0, which WritePng turns into one blank dot.
  int width = 0, height = 0;
  const void* page = nullptr;
  // A row may be shorter than `width`. With `length` 0 the result may be null, so test `length`
  // before reading a dot.
  const uint8_t* (*row)(const void* page, int y, size_t& length) = nullptr;
};

// Rows lie end to end, `width` dots each: at width 10, row 3 starts at index 30. Widening y first
// keeps the product out of int range trouble on a large page.
const uint8_t* DotPageRow(const void* page, int y, size_t& length) {
  const auto* dots = static_cast<const DotPage*>(page);
  length = static_cast<size_t>(dots->width);
  return dots->dots.data() + static_cast<size_t>(y) * dots->width;
}

const uint8_t* CanvasRow(const void* page, int y, size_t& length) {
  const auto* canvas = static_cast<const DotCanvas*>(page);
  length = canvas->RowLength(y);
  return length > 0 ? canvas->Row(y) : nullptr;
}

// Plain data only: a libpng error leaves by longjmp.
struct PngWriteContext {
  // The first failure's error number. It stays 0 when libpng itself gives up, which WriteRowsPng
  // reports as EIO.
  printer_language::ByteSink* out = nullptr;
  int write_error = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Held here, not in a local of WritePng, so that its value survives the longjmp and the caller
  // can free it.
  uint8_t* row = nullptr;
};

// The sink's error is stored before png_error, which does not return: it goes through
// PngWriteError back to the setjmp in WritePng.
void PngWriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
  ctx->write_error = ctx->out->Write(data, length).error;
  if (ctx->write_error != 0) png_error(png, "write failed");
}
void PngFlush(png_structp) {}
// libpng requires that an error handler not return, hence the jump.
void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWriteWarning(png_structp, png_const_charp) {}

// False on failure. Every way out leaves the PNG structures and the row to WriteRowsPng, which
// releases them.
bool WritePng(PngWriteContext& ctx, const PageRows& page, const conversion::DotShape& dot) {
  ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWriteWarning);
  if (ctx.png != nullptr) ctx.info = png_create_info_struct(ctx.png);
  if (ctx.png == nullptr || ctx.info == nullptr) {
    ctx.write_error = ENOMEM;
    return false;
  }
  png_structp png = ctx.png;
  // Must come before the calls below, whose errors land here. No local with a destructor may be
  // alive across the jump.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &ctx, PngWriteBytes, PngFlush);
  // PNG allows no zero dimension, so an empty page becomes one dot of white paper.
  const uint32_t width = static_cast<uint32_t>(std::max(page.width, 1) * dot.width);
  const uint32_t height = static_cast<uint32_t>(std::max(page.height, 1) * dot.height);
  png_set_IHDR(png, ctx.info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixels an inch to the nearest pixel a metre: 72 gives 2834.6, stored as 2835.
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
    // The row is built once for each dot row and written `dot.height` times: at height 3, pixel
    // rows 3 to 5 all show dot row 1.
    if (y % dot.height == 0) {
      // A grey bit of 1 is white paper, 0 a dot.
      std::memset(ctx.row, 0xFF, row_bytes);
      size_t length = 0;
      const uint8_t* dots = dot_y < page.height ? page.row(page.page, dot_y, length) : nullptr;
      for (size_t dot_x = 0; dot_x < length; ++dot_x) {
        if (dots[dot_x] == 0) continue;
        for (int i = 0; i < dot.width; ++i) {
          const uint32_t px = static_cast<uint32_t>(dot_x * dot.width + i);
          // The leftmost pixel is the high bit. At two pixels a dot, dot 3 covers pixels 6 and 7,
          // clearing 0x02 and 0x01 of byte 0.
          ctx.row[px / 8] &= static_cast<uint8_t>(~(0x80 >> (px % 8)));
        }
      }
    }
    png_write_row(png, ctx.row);
  }
  png_write_end(png, nullptr);
  return true;
}

platform::Status WriteRowsPng(const PageRows& rows, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  PngWriteContext ctx;
  ctx.out = &out;
  const bool written = WritePng(ctx, rows, dot);
  // Reached after success and failure alike; null pointers left by an early failure are accepted
  // here and by free.
  png_destroy_write_struct(&ctx.png, &ctx.info);
  std::free(ctx.row);
  if (written) return {};
  return platform::Status::FromErrno(ctx.write_error != 0 ? ctx.write_error : EIO);
}

}  // namespace

platform::Status WritePagePng(const DotPage& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  return WriteRowsPng({page.width, page.height, &page, DotPageRow}, dot, out);
}

platform::Status WritePagePng(const DotCanvas& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  return WriteRowsPng({page.Width(), page.Height(), &page, CanvasRow}, dot, out);
}

}  // namespace pixspool::pixprint
