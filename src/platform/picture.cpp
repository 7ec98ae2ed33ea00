#include "platform/picture.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pixspool::platform {

namespace {

// ---- Default colour map -------------------------------------------------------------------
// Used by the built-in pictures and by palette files for the entries they do not define.
// Colour 0 is the background; the default colour selection prints every other colour black.
constexpr MapColour kDefaultMap[16] = {
    {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {255, 255, 255},  // 0-3
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 0},    // 4-7
    {85, 85, 85},    {255, 128, 128}, {128, 255, 128}, {170, 170, 170},  // 8-11
    {128, 128, 255}, {255, 128, 255}, {128, 255, 255}, {255, 255, 128},  // 12-15
};

void SetDefaultMap(Picture& picture) {
  for (int i = 0; i < 16; ++i) picture.colour_map[i] = kDefaultMap[i];
}

void Clear(Picture& picture, bool high) {
  for (auto& row : picture.colour) std::memset(row, 0, sizeof row);
  picture.high_resolution = high;
  picture.width = high ? 800 : 384;
  picture.height = 240;
  SetDefaultMap(picture);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Plot(Picture& p, int x, int y, uint8_t colour) {
  if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.colour[y][x] = colour;
}

void FillRect(Picture& p, int x0, int y0, int width, int height, uint8_t colour) {
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) Plot(p, x, y, colour);
}

void OutlineRect(Picture& p, int x0, int y0, int width, int height, uint8_t colour) {
  for (int x = x0; x < x0 + width; ++x) {
    Plot(p, x, y0, colour);
    Plot(p, x, y0 + height - 1, colour);
  }
  for (int y = y0; y < y0 + height; ++y) {
    Plot(p, x0, y, colour);
    Plot(p, x0 + width - 1, y, colour);
  }
}

// Bresenham, both end points included.
void Line(Picture& p, int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  int dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(p, x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// A 5 x 7 font: seven rows per glyph, bit 4 the leftmost column.
struct Glyph {
  char ch;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

const Glyph* FindGlyph(char ch) {
  for (const Glyph& g : kFont)
    if (g.ch == ch) return &g;
  return nullptr;  // a blank
}

// Text with its top left corner at (x, y); each font dot is sx by sy pixels, glyphs 6 dots apart.
// Returns the x after the text.
int Text(Picture& p, int x, int y, const char* text, int sx, int sy, uint8_t colour) {
  for (; *text != '\0'; ++text, x += 6 * sx) {
    const Glyph* g = FindGlyph(*text);
    if (g == nullptr) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row] & (0x10 >> col)) FillRect(p, x + col * sx, y + row * sy, sx, sy, colour);
  }
  return x;
}

int TextWidth(const char* text, int sx) { return static_cast<int>(std::strlen(text)) * 6 * sx - sx; }

// A filled arrow pointing right, with a notch in its upper edge only: no mirror or turn of it
// looks the same.
void Arrow(Picture& p, int x0, int y0, int length, int height, uint8_t colour) {
  int shaft_top = y0 + height / 3, shaft_bottom = y0 + 2 * height / 3;
  int head_x = x0 + length * 2 / 3;
  FillRect(p, x0, shaft_top, head_x - x0, shaft_bottom - shaft_top, colour);
  FillRect(p, x0 + 4, shaft_top, (head_x - x0) / 4, 3, 0);  // the notch
  int half = height / 2;
  for (int y = 0; y <= height; ++y) {
    int reach = (half - (y > half ? y - half : half - y)) * (x0 + length - head_x) / half;
    for (int x = head_x; x <= head_x + reach; ++x) Plot(p, x, y0 + y, colour);
  }
}

// Short ticks at every 10th pixel along the bottom edge, longer ones at every 50th and 100th.
void Ruler(Picture& p, uint8_t colour) {
  for (int x = 0; x < p.width; x += 10) {
    int len = x % 100 == 0 ? 8 : x % 50 == 0 ? 5 : 3;
    for (int i = 1; i <= len; ++i) Plot(p, x, p.height - 1 - i, colour);
  }
}

// ---- PNG reading -------------------------------------------------------------------------------

// Pictures are read row by row and folded into the 800 x 240 (or 384 x 240) result as they come,
// so memory stays at one source row whatever the size; the bound only refuses absurd files.
constexpr uint32_t kMaxPngSide = 65535;

// Luminance of an RGBA pixel laid over a white background, 0 (black) to 255 (white).
int Luminance(const uint8_t* rgba) {
  int y = (299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2] + 500) / 1000;
  int a = rgba[3];
  return (y * a + 255 * (255 - a) + 127) / 255;
}

// Where each pixel of the result comes from: the source area [x0, x1) x [y0, y1) that grey and
// colour pictures average, and the source pixel under its centre that palette pictures take.
// Plain data only: a libpng error leaves by longjmp.
struct Scaling {
  uint32_t x0[800], x1[800], centre_x[800];
  uint32_t y0[240], y1[240], centre_y[240];
  uint64_t sum[240][800];  // luminance summed over each area
};

void FillScaling(uint32_t source, int size, uint32_t* from, uint32_t* to, uint32_t* centre) {
  for (int i = 0; i < size; ++i) {
    from[i] = static_cast<uint32_t>(uint64_t{source} * i / size);
    to[i] = static_cast<uint32_t>(uint64_t{source} * (i + 1) / size);
    if (to[i] <= from[i]) to[i] = from[i] + 1;
    centre[i] = static_cast<uint32_t>((2 * uint64_t(i) + 1) * source / (2 * uint64_t(size)));
  }
}

struct PngReadContext {
  std::FILE* file = nullptr;
  char message[200] = {};
  uint8_t* row = nullptr;  // one source row, freed by the caller
  png_structp png = nullptr;
  png_infop info = nullptr;
};

[[noreturn]] void PngFail(png_structp png, const char* message) {
  auto* ctx = static_cast<PngReadContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof ctx->message, "%s", message);
  png_longjmp(png, 1);
}

void PngError(png_structp png, png_const_charp message) {
  char text[200];
  std::snprintf(text, sizeof text, "not a valid PNG file: %s", message);
  PngFail(png, text);
}
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
  size_t got = std::fread(data, 1, length, ctx->file);
  if (got == length) return;
  if (std::ferror(ctx->file)) PngFail(png, std::strerror(errno));
  PngFail(png, "not a valid PNG file: the file ends too early (truncated)");
}

// Folds one source row into the result: `count` pixels at x = first, first + step, ... of
// source row y (an interlaced file gives each row in several passes).
void AddRow(png_structp png, Picture& p, Scaling& s, bool palette, int max_colour, uint32_t y,
            uint32_t first, uint32_t step, uint32_t count, uint8_t* data) {
  if (palette) {
    for (uint32_t i = 0; i < count; ++i) {
      if (data[i] <= max_colour) continue;
      char text[200];
      std::snprintf(text, sizeof text,
                    "colour index %d is above %d, the highest a %s-resolution picture holds",
                    data[i], max_colour, max_colour == 15 ? "medium" : "high");
      PngFail(png, text);
    }
    for (int oy = 0; oy < p.height; ++oy) {
      if (s.centre_y[oy] != y) continue;
      for (int ox = 0; ox < p.width; ++ox) {
        uint32_t sx = s.centre_x[ox];
        if (sx >= first && (sx - first) % step == 0) p.colour[oy][ox] = data[(sx - first) / step];
      }
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(Luminance(&data[4 * i]));
  for (int oy = 0; oy < p.height; ++oy) {
    if (y < s.y0[oy] || y >= s.y1[oy]) continue;
    for (int ox = 0; ox < p.width; ++ox) {
      // The pixels of this row inside the area: first + k * step for k from ka up to kb.
      uint32_t lo = s.x0[ox], hi = s.x1[ox];
      uint32_t ka = lo <= first ? 0 : (lo - first + step - 1) / step;
      uint32_t kb = hi <= first ? 0 : (hi - first + step - 1) / step;
      if (kb > count) kb = count;
      for (uint32_t k = ka; k < kb; ++k) s.sum[oy][ox] += data[k];
    }
  }
}

// Reads the file into `p`. Only plain data lives in this frame and in the context, so the
// longjmp of a libpng error skips no destructor.
bool ReadPng(PngReadContext& ctx, Picture& p, Scaling& s) {
  ctx.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (ctx.png != nullptr) ctx.info = png_create_info_struct(ctx.png);
  if (ctx.png == nullptr || ctx.info == nullptr) {
    std::snprintf(ctx.message, sizeof ctx.message, "out of memory");
    return false;
  }
  png_structp png = ctx.png;
  png_infop info = ctx.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &ctx, PngRead);
  png_read_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  if (width > kMaxPngSide || height > kMaxPngSide)
    PngFail(png, "the picture is wider or taller than 65535 pixels");
  const bool palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  const int colour_type = png_get_color_type(png, info);
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;

  // 800 x 240 and 384 x 240 load pixel for pixel; any other size is scaled to 800 x 240.
  const bool medium = width == 384 && height == 240;
  Clear(p, !medium);
  const int max_colour = medium ? 15 : 3;
  FillScaling(width, p.width, s.x0, s.x1, s.centre_x);
  FillScaling(height, p.height, s.y0, s.y1, s.centre_y);
  std::memset(s.sum, 0, sizeof s.sum);

  if (palette) {
    png_set_packing(png);  // 1, 2 and 4-bit indexes to one byte each
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0)
      for (int i = 0; i < count && i < 16; ++i)
        p.colour_map[i] = {entries[i].red, entries[i].green, entries[i].blue};
  } else {
    png_set_expand(png);  // low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  if (row_bytes != (palette ? width : width * size_t{4})) PngFail(png, "unsupported pixel format");
  ctx.row = static_cast<uint8_t*>(std::malloc(row_bytes));
  if (ctx.row == nullptr) PngFail(png, "out of memory");

  // Without libpng's interlace handling an interlaced file comes as seven smaller images.
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const uint32_t columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const uint32_t rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue;
    const uint32_t first_x = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const uint32_t step_x = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
    for (uint32_t r = 0; r < rows; ++r) {
      png_read_row(png, ctx.row, nullptr);
      const uint32_t y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
      AddRow(png, p, s, palette, max_colour, y, first_x, step_x, columns, ctx.row);
    }
  }
  png_read_end(png, nullptr);

  if (!palette) {
    // Grey levels by luminance, the lightest level colour 0.
    const int levels = max_colour + 1;
    for (int c = 0; c < levels; ++c) {
      auto grey = static_cast<uint8_t>(255 - c * 255 / (levels - 1));
      p.colour_map[c] = {grey, grey, grey};
    }
    for (int oy = 0; oy < p.height; ++oy)
      for (int ox = 0; ox < p.width; ++ox) {
        uint64_t area = uint64_t{s.y1[oy] - s.y0[oy]} * (s.x1[ox] - s.x0[ox]);
        int lum = static_cast<int>((s.sum[oy][ox] + area / 2) / area);
        p.colour[oy][ox] = static_cast<uint8_t>(((255 - lum) * (levels - 1) + 127) / 255);
      }
  }
  return true;
}

}  // namespace

void BuiltInHighPicture(Picture& p) {
  Clear(p, true);
  OutlineRect(p, 0, 0, 800, 240, 3);
  Text(p, 8, 5, "PIXSPOOL TEST PICTURE  HIGH RESOLUTION 800 X 240  COLOURS 0-3", 2, 1, 3);
  Text(p, 8, 16, "TOP LEFT", 2, 1, 1);
  Text(p, 800 - 8 - TextWidth("TOP RIGHT", 2), 16, "TOP RIGHT", 2, 1, 2);

  // One labelled area per colour; colour 0's area is outlined so that it has an edge.
  for (int c = 0; c < 4; ++c) {
    int x0 = 8 + c * 150;
    uint8_t label = c == 0 ? 3 : 0;
    FillRect(p, x0, 28, 140, 80, static_cast<uint8_t>(c));
    if (c == 0) OutlineRect(p, x0, 28, 140, 80, 3);
    char digit[2] = {static_cast<char>('0' + c), '\0'};
    Text(p, x0 + 10, 36, "COLOUR", 2, 1, label);
    Text(p, x0 + 55, 52, digit, 6, 6, label);
  }

  // The asymmetric shape: an arrow to the right with a notch on top, and a large F.
  Arrow(p, 612, 30, 130, 48, 3);
  Text(p, 752, 30, "F", 7, 7, 1);
  Text(p, 612, 86, "ARROW RIGHT", 2, 1, 2);

  // Single-pixel lines: vertical at every second column, horizontal at every second line.
  Text(p, 8, 114, "1 PIXEL LINES", 2, 1, 3);
  for (int x = 8; x < 208; x += 2) Line(p, x, 126, x, 196, 3);
  for (int y = 126; y <= 196; y += 2) Line(p, 220, y, 420, y, 3);
  // A grid at every eighth pixel, and lines 1, 2, 3 and 4 pixels apart.
  for (int x = 432; x <= 592; x += 8) Line(p, x, 126, x, 196, 1);
  for (int y = 126; y <= 196; y += 8) Line(p, 432, y, 592, y, 1);
  Text(p, 432, 114, "GRID 8", 2, 1, 1);
  // The diagonal, one pixel wide, from the lower left to the upper right of its box.
  OutlineRect(p, 604, 112, 188, 90, 2);
  Line(p, 605, 200, 790, 113, 3);
  Line(p, 605, 113, 650, 200, 1);
  Text(p, 680, 189, "DIAGONAL", 2, 1, 2);

  Text(p, 8, 206, "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, 1, 3);
  Text(p, 8, 218, "BOTTOM LEFT", 2, 1, 2);
  Text(p, 800 - 8 - TextWidth("BOTTOM RIGHT", 2), 218, "BOTTOM RIGHT", 2, 1, 1);
  Ruler(p, 3);
}

void BuiltInMediumPicture(Picture& p) {
  Clear(p, false);
  OutlineRect(p, 0, 0, 384, 240, 15);
  Text(p, 5, 4, "PIXSPOOL MEDIUM 384 X 240  0-15", 1, 1, 15);
  Text(p, 5, 14, "TOP LEFT", 1, 1, 9);

  // Sixteen labelled areas, two rows of eight.
  for (int c = 0; c < 16; ++c) {
    int x0 = 5 + (c % 8) * 47, y0 = 26 + (c / 8) * 62;
    uint8_t label = c == 0 ? 15 : 0;
    FillRect(p, x0, y0, 44, 58, static_cast<uint8_t>(c));
    if (c == 0) OutlineRect(p, x0, y0, 44, 58, 15);
    char number[3] = {static_cast<char>(c < 10 ? '0' + c : '1'),
                      static_cast<char>(c < 10 ? '\0' : '0' + c - 10), '\0'};
    int width = TextWidth(number, 3);
    Text(p, x0 + (44 - width) / 2, y0 + 18, number, 3, 3, label);
  }

  Text(p, 5, 154, "1 PIXEL LINES", 1, 1, 15);
  for (int x = 5; x < 85; x += 2) Line(p, x, 164, x, 214, 15);
  for (int y = 164; y <= 214; y += 2) Line(p, 92, y, 172, y, 15);
  OutlineRect(p, 180, 152, 80, 64, 12);
  Line(p, 181, 214, 258, 153, 15);
  Text(p, 186, 154, "DIAG", 1, 1, 12);
  Arrow(p, 268, 152, 84, 40, 14);
  Text(p, 356, 152, "F", 4, 4, 10);
  Text(p, 268, 198, "ARROW", 1, 1, 13);

  Text(p, 5, 220, "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1, 11);
  Text(p, 384 - 5 - TextWidth("BOTTOM RIGHT", 1), 220, "BOTTOM RIGHT", 1, 1, 7);
  Ruler(p, 15);
}

bool LoadPngPicture(const std::string& path, Picture& picture, std::string& error) {
  PngReadContext ctx;
  ctx.file = std::fopen(path.c_str(), "rb");
  if (ctx.file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  uint8_t signature[8] = {};
  size_t got = std::fread(signature, 1, sizeof signature, ctx.file);
  if (got != sizeof signature && std::ferror(ctx.file)) {
    error = std::strerror(errno);
    std::fclose(ctx.file);
    return false;
  }
  if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    std::fclose(ctx.file);
    error = "not a PNG file";
    return false;
  }
  std::rewind(ctx.file);
  auto scaling = std::make_unique<Scaling>();
  bool read = ReadPng(ctx, picture, *scaling);
  png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
  std::free(ctx.row);
  std::fclose(ctx.file);
  if (!read) error = ctx.message;
  return read;
}

}  // namespace pixspool::platform
