// The built-in test pictures, drawn with the 5 x 7 dot font, and the default colour map.
#include "picture/picture.h"

#include <bit>
#include <cstring>

#include "picture/dot_font.h"

namespace pixspool::picture {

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

// Text with its top left corner at (x, y); each font dot is sx by sy pixels, glyphs 6 dots apart.
// Returns the x after the text.
int Text(Picture& p, int x, int y, const char* text, int sx, int sy, uint8_t colour) {
  for (; *text != '\0'; ++text, x += 6 * sx) {
    const uint8_t* rows = DotFontGlyph(static_cast<unsigned char>(*text));
    if (rows == nullptr) continue;
    for (int row = 0; row < kDotFontHeight; ++row)
      for (int col = 0; col < kDotFontWidth; ++col)
        if (rows[row] & (0x10 >> col)) FillRect(p, x + col * sx, y + row * sy, sx, sy, colour);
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

}  // namespace

uint8_t PlaneByte(const uint8_t* colours, int plane) {
  uint64_t eight;  // colour i in byte i
  std::memcpy(&eight, colours, sizeof eight);
  if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
  uint64_t bits = (eight >> plane) & 0x0101010101010101ULL;  // bit 8i: bit `plane` of colour i
  // Moves bit 8i to bit 63 - i; no two bits of the product meet, so nothing carries.
  return static_cast<uint8_t>((bits * 0x8040201008040201ULL) >> 56);
}

void ClearPicture(Picture& picture, bool high_resolution) {
  for (auto& row : picture.colour) std::memset(row, 0, sizeof row);
  picture.high_resolution = high_resolution;
  picture.width = high_resolution ? 800 : 384;
  picture.height = 240;
  for (int i = 0; i < 16; ++i) picture.colour_map[i] = kDefaultMap[i];
}

void BuiltInHighPicture(Picture& p) {
  ClearPicture(p, true);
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
  ClearPicture(p, false);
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

std::unique_ptr<Picture> BuiltInPicture(bool high_resolution) {
  auto picture = std::make_unique<Picture>();
  if (high_resolution)
    BuiltInHighPicture(*picture);
  else
    BuiltInMediumPicture(*picture);
  return picture;
}

}  // namespace pixspool::picture
