#pragma once
// Helpers for the capture tests: a fixture with the output kept in memory, the picture each dump
// should carry, and decoders for the two printer streams (Sixel through libsixel's sixel2png, Epson
// through pixprint's reader of its records).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "pixprint/stream_decoder.h"
#include "printer_language/byte_sink.h"
#include "printer_language/line_encoder.h"
#include "support/fakes.h"
#include "support/status_answer.h"
#include "support/temp_dir.h"

namespace pixspool::testing {

/// A black-and-white picture: true is a printed dot.
using DotImage = pixprint::DotPage;

/// The fake platform, the default plan, an output kept in memory and one printer line.
class CaptureTest : public ::testing::Test {
 protected:
  /// A fresh, empty output.
  void StartOutput() { sink.Clear(); }
  /// All that was written to the output.
  std::string Output() const {
    return std::string(sink.Bytes().begin(), sink.Bytes().end());
  }
  /// Puts `codes` into the line from position 1; the rest of it holds 0.
  void LoadLine(const std::string& codes) {
    line.LineLength = static_cast<uint16_t>(codes.size());
    std::memset(line.LineBuffer, 0, sizeof line.LineBuffer);
    std::memcpy(&line.LineBuffer[1], codes.data(), codes.size());
  }
  /// The codes of the line, positions 1 to LineLength.
  std::string LineCodes() const {
    return std::string(reinterpret_cast<const char*>(&line.LineBuffer[1]), line.LineLength);
  }
  FakePlatform platform;
  dump::DumpPlan plan;
  printer_language::MemorySink sink;
  printer_language::PrinterLine line;
};

/// A selection table from a bit set: bit i set means colour i prints black.
inline void SelectColours(dump::DumpPlan& plan, uint16_t colours) {
  for (int i = 0; i < 16; ++i) plan.colour_selection[i] = (colours >> i) & 1;
}

inline bool SixelDecoderPresent() {
  return std::system("command -v sixel2png >/dev/null 2>&1") == 0;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Reads a PNG; a dot is any pixel whose colour differs from the top left pixel's, which is the
/// ground (each dump's left margin is blank).
inline std::optional<DotImage> ReadPngDots(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) || rgb.size() < 3) {
    png_image_free(&image);
    return std::nullopt;
  }
  DotImage dots(static_cast<int>(image.width), static_cast<int>(image.height));
  for (size_t i = 0; i < dots.dots.size(); ++i)
    dots.dots[i] = rgb[3 * i] != rgb[0] || rgb[3 * i + 1] != rgb[1] || rgb[3 * i + 2] != rgb[2];
  return dots;
}

/// Decodes a Sixel stream with sixel2png.
inline std::optional<DotImage> DecodeSixel(const std::string& stream) {
  TempDir dir;
  const auto in = dir.path() / "in.six";
  const auto out = dir.path() / "out.png";
  std::ofstream(in, std::ios::binary) << stream;
  const std::string command =
      "sixel2png -i '" + in.string() + "' -o '" + out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return ReadPngDots(out);
}

/// Reads an Epson stream of line records with pixprint's decoder: ESC @, then per record ESC L
/// nL nH, the pin bytes and ESC J 12h CR. Empty, with `fault`, on any other byte.
inline std::optional<DotImage> DecodeEpson(const std::string& stream, std::string& fault) {
  DotImage page;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  if (!pixspool::testing::Answer(pixprint::DecodeEpson(bytes, stream.size(), page), fault)) return std::nullopt;
  return page;
}

/// The dots the printer lays down for the picture in the option, before any protocol's width
/// changes: small dot for dot (medium pixels twice as wide), large turned with the picture's
/// right edge at the top of the page, each pixel four dots wide (and two tall at medium).
inline DotImage ExpectedPaper(const board::EmulatedGraphicsOption& option, bool small,
                              bool high, const bool (&selection)[16], bool negative) {
  auto printed = [&](int x, int y) { return selection[option.PixelColour(x, y) & 15] != negative; };
  if (small) {
    DotImage paper(high ? 800 : 768, 240);
    for (int y = 0; y < 240; ++y)
      for (int col = 0; col < paper.width; ++col) paper.Set(col, y, printed(high ? col : col / 2, y));
    return paper;
  }
  // 33 bands of 24 pixels at high resolution (pixels 792 to 799 are left out), 16 at medium.
  const int rows = high ? 792 : 768;
  DotImage paper(960, rows);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < 960; ++col)
      paper.Set(col, row, printed(high ? 791 - row : 383 - row / 2, col / 4));
  return paper;
}

/// The paper as the LA100 prints it: every fourth column of a line twice.
inline DotImage StretchedForLa100(const DotImage& paper) {
  DotImage wide(paper.width + paper.width / 4, paper.height);
  for (int y = 0; y < paper.height; ++y) {
    int out = 0;
    for (int x = 0; x < paper.width; ++x) {
      wide.Set(out++, y, paper.At(x, y));
      if ((x + 1) % 4 == 0) wide.Set(out++, y, paper.At(x, y));
    }
  }
  return wide;
}

/// The paper as the corrected Epson output prints it: the sixth column of every six merged into
/// the fifth; a last group of fewer than six is kept.
inline DotImage MergedForEpson(const DotImage& paper) {
  DotImage narrow(paper.width - paper.width / 6, paper.height);
  for (int y = 0; y < paper.height; ++y) {
    int out = 0;
    for (int x = 0; x < paper.width; ++x) {
      if ((x + 1) % 6 == 0)
        narrow.Set(out - 1, y, narrow.At(out - 1, y) || paper.At(x, y));
      else
        narrow.Set(out++, y, paper.At(x, y));
    }
  }
  return narrow;
}

/// Compares `got` with `want` placed `left` columns from the left edge; everything else must be
/// blank (a decoder may leave out blank columns and rows at the right and bottom). Reports the
/// first few differing dots.
inline ::testing::AssertionResult SameDots(const DotImage& got, const DotImage& want, int left) {
  int wrong = 0;
  std::string where;
  const int width = std::max(got.width, left + want.width);
  const int height = std::max(got.height, want.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + want.width && y < want.height;
      const bool expected = inside && want.At(x - left, y);
      const bool dot = x < got.width && y < got.height && got.At(x, y);
      if (dot != expected && ++wrong <= 5)
        where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " dots differ, first at" << where;
}

}  // namespace pixspool::testing
