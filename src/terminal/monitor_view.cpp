// The monitor on the user's terminal: the option's picture as Sixel graphics or half-block cells,
// and the text screen given back from the console's model.
#include "terminal/monitor_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/environment.h"
#include "terminal/screen_model.h"
#include "terminal/terminal_console.h"

namespace pixspool::terminal {
namespace {

// A cell size for a Sixel terminal that does not tell its own.
constexpr int kDefaultCellWidth = 10;
constexpr int kDefaultCellHeight = 20;
// Two picture rows in each cell row.
constexpr int kHalfRows = 2 * kScreenRows;

constexpr int kSixelParameter = 4;  // in the primary device attributes: Sixel graphics

struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

int ColourCount(const picture::Picture& picture) { return picture.high_resolution ? 4 : 16; }

// Source pixel under the centre of pixel `i` of `count` spread over `source` pixels.
int SourceIndex(int i, int count, int source) { return (2 * i + 1) * source / (2 * count); }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// The shortest run drawn in the repeat form "!<count><sixel>": four, the first run it makes
// shorter ("!4x" for "xxxx"), as the terminal's picture only needs to be small.
constexpr int kRepeatFrom = 4;

// A run of `count` equal sixel characters.
void AppendRun(std::string& out, char sixel, int count) {
  if (count >= kRepeatFrom) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

void AppendSixel(const picture::Picture& picture, int width, int height, std::string& out) {
  std::vector<int> source_x(static_cast<size_t>(width)), source_y(static_cast<size_t>(height));
  for (int x = 0; x < width; ++x) source_x[x] = SourceIndex(x, width, picture.width);
  for (int y = 0; y < height; ++y) source_y[y] = SourceIndex(y, height, picture.height);
  const int colours = ColourCount(picture);

  out += "\x1b[?80h";  // sixel display mode: at the top left corner, the screen never scrolled
  out += "\x1bPq\"1;1;";  // square pixels, the picture's size
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (int c = 0; c < colours; ++c) {  // colour registers in RGB percentages
    const picture::MapColour& m = picture.colour_map[c];
    out += '#';
    AppendNumber(out, c);
    out += ";2;";
    AppendNumber(out, (m.red * 100 + 127) / 255);
    out += ';';
    AppendNumber(out, (m.green * 100 + 127) / 255);
    out += ';';
    AppendNumber(out, (m.blue * 100 + 127) / 255);
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  for (int top = 0; top < height; top += 6) {
    const int rows = std::min(6, height - top);
    bool first_colour = true;
    for (int c = 0; c < colours; ++c) {
      std::fill(bits.begin(), bits.end(), 0);
      bool used = false;
      for (int r = 0; r < rows; ++r) {
        const uint8_t* line = picture.colour[source_y[top + r]];
        for (int x = 0; x < width; ++x)
          if (line[source_x[x]] == c) {
            bits[x] = static_cast<uint8_t>(bits[x] | 1 << r);
            used = true;
          }
      }
      if (!used) continue;
      if (!first_colour) out += '$';  // back to the band's first column
      first_colour = false;
      out += '#';
      AppendNumber(out, c);
      int last = width - 1;
      while (bits[last] == 0) --last;  // blank sixels at the end are left out
      for (int x = 0; x <= last;) {
        int run = 1;
        while (x + run <= last && bits[x + run] == bits[x]) ++run;
        AppendRun(out, static_cast<char>('?' + bits[x]), run);
        x += run;
      }
    }
    if (top + 6 < height) out += '-';  // the next band
  }
  out += "\x1b\\";
  out += "\x1b[?80l";
}

// The nearest colour of the 256-colour palette's cube and grey ramp (its first 16 are the
// terminal's own and left alone).
int Nearest256(const Rgb& c) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto nearest_level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  auto distance = [&c](int r, int g, int b) {
    return (c.red - r) * (c.red - r) + (c.green - g) * (c.green - g) + (c.blue - b) * (c.blue - b);
  };
  int r = nearest_level(c.red), g = nearest_level(c.green), b = nearest_level(c.blue);
  int best = 16 + 36 * r + 6 * g + b;
  int best_distance = distance(kLevels[r], kLevels[g], kLevels[b]);
  for (int k = 0; k < 24; ++k) {
    int v = 8 + 10 * k;
    if (distance(v, v, v) < best_distance) {
      best_distance = distance(v, v, v);
      best = 232 + k;
    }
  }
  return best;
}

// SGR 38 (foreground) or 48 (background) in 24-bit colour or the 256-colour palette.
void AppendColour(std::string& out, int sgr, const Rgb& c, bool true_colour) {
  out += "\x1b[";
  AppendNumber(out, sgr);
  if (true_colour) {
    out += ";2;";
    AppendNumber(out, c.red);
    out += ';';
    AppendNumber(out, c.green);
    out += ';';
    AppendNumber(out, c.blue);
  } else {
    out += ";5;";
    AppendNumber(out, Nearest256(c));
  }
  out += 'm';
}

void AppendCells(const picture::Picture& picture, bool true_colour, bool utf8, std::string& out) {
  // Each half cell is the mean colour of the pixels whose centres it covers.
  struct Sum {
    long red = 0, green = 0, blue = 0, count = 0;
  };
  std::vector<Sum> sums(static_cast<size_t>(kHalfRows * kScreenColumns));
  for (int y = 0; y < picture.height; ++y) {
    const int half_row = y * kHalfRows / picture.height;
    for (int x = 0; x < picture.width; ++x) {
      const int column = (2 * x + 1) * kScreenColumns / (2 * picture.width);
      const picture::MapColour& m = picture.colour_map[picture.colour[y][x] & 15];
      Sum& s = sums[static_cast<size_t>(half_row * kScreenColumns + column)];
      s.red += m.red;
      s.green += m.green;
      s.blue += m.blue;
      ++s.count;
    }
  }
  auto mean = [&sums](int half_row, int column) {
    const Sum& s = sums[static_cast<size_t>(half_row * kScreenColumns + column)];
    if (s.count == 0) return Rgb{};
    return Rgb{static_cast<int>((s.red + s.count / 2) / s.count),
               static_cast<int>((s.green + s.count / 2) / s.count),
               static_cast<int>((s.blue + s.count / 2) / s.count)};
  };
  out += "\x1b[0m";
  bool known = false;
  Rgb foreground, background;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ";1H";
    for (int column = 0; column < kScreenColumns; ++column) {
      Rgb top = mean(2 * row - 2, column), bottom = mean(2 * row - 1, column);
      if (!utf8) {  // one colour a cell: the two halves' mean
        bottom = Rgb{(top.red + bottom.red + 1) / 2, (top.green + bottom.green + 1) / 2,
                     (top.blue + bottom.blue + 1) / 2};
        top = bottom;
      }
      if (utf8 && (!known || !(top == foreground))) AppendColour(out, 38, top, true_colour);
      if (!known || !(bottom == background)) AppendColour(out, 48, bottom, true_colour);
      known = true;
      foreground = top;
      background = bottom;
      out += utf8 ? "\u2580" : " ";  // upper half block: the top in the foreground colour
    }
  }
  out += "\x1b[0m";
}

}  // namespace

std::string RenderPicture(const picture::Picture& picture, Rendering rendering, int cell_width,
                          int cell_height, bool utf8) {
  std::string out;
  if (rendering == Rendering::kSixel) {
    int width = kScreenColumns * cell_width, height = kScreenRows * cell_height;
    if (width > kMaxSixelPixels || height > kMaxSixelPixels) {
      // Smaller by the one factor that brings both within the limit.
      if (width >= height) {
        height = height * kMaxSixelPixels / width;
        width = kMaxSixelPixels;
      } else {
        width = width * kMaxSixelPixels / height;
        height = kMaxSixelPixels;
      }
    }
    out += "\x1b[0m\x1b[H\x1b[2J";  // nothing of the text beside or below the picture
    AppendSixel(picture, width, height, out);
  } else {
    AppendCells(picture, rendering == Rendering::kTrueColourCells, utf8, out);
  }
  return out;
}

TerminalMonitor::TerminalMonitor(TerminalScreen& screen, Keyboard& keyboard,
                                 const TerminalTraits& traits)
    : screen_(screen), keyboard_(keyboard), traits_(traits) {
  rendering_ = traits.true_colour ? Rendering::kTrueColourCells : Rendering::k256ColourCells;
}

void TerminalMonitor::ShowPicture(const picture::Picture& shown) {
  if (!traits_.drawn) return;
  if (!asked_ && traits_.can_ask) {
    asked_ = true;
    screen_.DrawOver("\x1b[c", 3);  // DA: primary device attributes
    std::vector<int> parameters;
    if (keyboard_.AwaitDeviceAttributes(kAnswerMillis, parameters) &&
        std::find(parameters.begin(), parameters.end(), kSixelParameter) != parameters.end())
      rendering_ = Rendering::kSixel;
  }
  int cell_width = kDefaultCellWidth, cell_height = kDefaultCellHeight;
  if (!screen_.CellPixels(cell_width, cell_height) || cell_width <= 0 || cell_height <= 0) {
    cell_width = kDefaultCellWidth;
    cell_height = kDefaultCellHeight;
  }
  std::string bytes = RenderPicture(shown, rendering_, cell_width, cell_height, traits_.utf8);
  screen_.DrawOver(bytes.data(), bytes.size());
  showing_ = true;
}

void TerminalMonitor::ShowText() {
  if (!showing_) return;
  showing_ = false;
  screen_.Redraw();
}

void ConsoleScreen::Redraw() { console_.Redraw(); }

bool ConsoleScreen::CellPixels(int& width, int& height) {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
      size.ws_xpixel == 0 || size.ws_ypixel == 0)
    return false;
  width = size.ws_xpixel / size.ws_col;
  height = size.ws_ypixel / size.ws_row;
  return true;
}

TerminalTraits ProcessTerminalTraits(platform::Environment& environment, bool utf8) {
  TerminalTraits traits;
  traits.drawn = isatty(STDOUT_FILENO) == 1;
  traits.can_ask = traits.drawn && isatty(STDIN_FILENO) == 1;
  std::string colour_term;
  traits.true_colour = environment.Lookup("COLORTERM", colour_term) &&
                       (colour_term == "truecolor" || colour_term == "24bit");
  traits.utf8 = utf8;
  return traits;
}

}  // namespace pixspool::terminal
