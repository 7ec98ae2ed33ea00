#pragma once
// A printer stream as paper: split into its pages at their form feeds, each page rendered by the
// built `pixprint --render`, and the marks on it measured in inches.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "conversion/paper.h"
#include "dump/dump.h"
#include <gtest/gtest.h>

#include "support/tmux_session.h"  // Quote

namespace pixspool::testing {

/// The box around a page's marks, in inches from its first printed dot (the printable area's
/// top left corner), and how much of the box is black.
struct MarkBox {
  double left = 0, top = 0, width = 0, height = 0;
  double ink = 0;  // the black dots' share of the box
  bool empty = true;
};

/// A printer as the tests print to it and render it back.
struct PrinterCase {
  const char* driver;     // the application's driver
  const char* render_as;  // pixprint's name for the printer
  printer_language::Protocol protocol;
  int across, down;  // dots per inch
};
inline void PrintTo(const PrinterCase& printer, std::ostream* out) { *out << printer.driver; }

inline constexpr PrinterCase kPagePrinters[] = {
    {"la50", "la50", printer_language::Protocol::kSixelLa50, 144, 72},
    {"la100", "la100", printer_language::Protocol::kSixelLa100, 180, 72},
    {"epson", "epson-uncorrected", printer_language::Protocol::kEpsonUncorrected, 120, 72},
};

/// The pages of a stream: for Sixel each page ends with ESC \ and FF; for Epson with FF, outside
/// the data of ESC L records.
inline std::vector<std::string> SplitPages(const std::string& stream, bool sixel) {
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (!sixel && stream[i] == '\033' && i + 3 < stream.size() && stream[i + 1] == 'L') {
      const size_t count = static_cast<uint8_t>(stream[i + 2]) +
                           256 * static_cast<size_t>(static_cast<uint8_t>(stream[i + 3]));
      i += 3 + count;  // the pin bytes may hold any value
    } else if (!sixel && stream[i] == '\033' && i + 2 < stream.size() && stream[i + 1] == 'J') {
      i += 2;
    } else if (stream[i] == '\f') {
      pages.push_back(stream.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < stream.size()) pages.push_back(stream.substr(start));
  return pages;
}

/// The marks `pixprint --render -p PRINTER` shows for one page of a stream; nullopt when it
/// cannot render it.
inline std::optional<MarkBox> RenderedMarks(const std::string& page, const std::string& printer,
                                            printer_language::Protocol protocol,
                                            const std::filesystem::path& dir) {
  const auto stream = dir / "page.stream";
  const auto png = dir / "page.png";
  // One page as pixprint writes a single one: no form feed after it, and an Epson page from
  // the printer's reset (the stream resets it once, before its first page).
  std::string one = page;
  if (!one.empty() && one.back() == '\f') one.pop_back();
  if (!printer_language::IsSixel(protocol) && one.compare(0, 2, "\033@") != 0)
    one.insert(0, "\033@");
  std::ofstream(stream, std::ios::binary) << one;
  std::filesystem::remove(png);
  const std::string command = Quote(PIXPRINT_BINARY) + " --render -p " + printer + " -o " +
                              Quote(png.string()) + " " + Quote(stream.string());
  if (std::system(command.c_str()) != 0) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return std::nullopt;
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  int left = width, top = height, right = -1, bottom = -1;
  long black = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (grey[static_cast<size_t>(y) * width + x] >= 128) continue;
      ++black;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  MarkBox box;
  if (black == 0) return box;
  const double ppi = conversion::PrinterDot(protocol).pixels_per_inch;
  box.empty = false;
  box.left = left / ppi;
  box.top = top / ppi;
  box.width = (right + 1 - left) / ppi;
  box.height = (bottom + 1 - top) / ppi;
  box.ink = double(black) / (double(right + 1 - left) * (bottom + 1 - top));
  return box;
}

/// `box` is the rectangle `left`, `top`, `width`, `height` (paper inches) as the printer prints
/// it: from the printable area's corner, 1/4 inch in from the paper's, each to within `slack`
/// inches, and at least `ink` of it black.
inline ::testing::AssertionResult AtItsPlace(const MarkBox& box, double left, double top,
                                             double width, double height, double slack = 0.03,
                                             double ink = 0.97) {
  constexpr double kMargin = 0.25;
  const double expected[] = {left - kMargin, top - kMargin, width, height};
  const double got[] = {box.left, box.top, box.width, box.height};
  const char* names[] = {"left", "top", "width", "height"};
  if (box.empty) return ::testing::AssertionFailure() << "no marks";
  for (int i = 0; i < 4; ++i) {
    if (std::abs(expected[i] - got[i]) > slack)
      return ::testing::AssertionFailure()
             << names[i] << " " << got[i] << " in, not " << expected[i] << " in";
  }
  if (box.ink < ink) return ::testing::AssertionFailure() << "only " << box.ink << " black";
  return ::testing::AssertionSuccess();
}

}  // namespace pixspool::testing
