#pragma once
// Picture files for the reader tests: PNG files written with libpng from samples, PNM files
// written by hand, the fixture that reads them into a picture, and the share of a colour.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/temp_dir.h"

namespace pixspool::testing {

namespace fs = std::filesystem;

// A PNG written with libpng: `samples` holds one byte per sample (indexes for palette pictures),
// row after row; libpng packs them to `bit_depth`.
struct PngFixture {
  int width, height;
  int colour_type;  // PNG_COLOR_TYPE_...
  int bit_depth;
  std::vector<uint8_t> samples;
  std::vector<png_color> palette;
  bool interlaced = false;
  std::vector<png_byte> alphas = {};  // the palette's first entries' alphas (tRNS); none: opaque
};

inline int Channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

inline void WritePng(const fs::path& path, const PngFixture& fixture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_check_for_invalid_index(png, 0);  // broken files too: an index past the palette
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bit_depth, fixture.colour_type,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty())
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
  if (!fixture.alphas.empty())
    png_set_tRNS(png, info, fixture.alphas.data(), static_cast<int>(fixture.alphas.size()), nullptr);
  png_write_info(png, info);
  if (fixture.bit_depth < 8) png_set_packing(png);
  std::vector<png_bytep> rows(fixture.height);
  std::vector<uint8_t> data = fixture.samples;
  size_t row_bytes = static_cast<size_t>(fixture.width) * Channels(fixture.colour_type);
  for (int y = 0; y < fixture.height; ++y) rows[y] = data.data() + y * row_bytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

inline std::vector<png_color> Palette(int n) {
  std::vector<png_color> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<png_byte>(i * 10), static_cast<png_byte>(255 - i), static_cast<png_byte>(i)});
  return p;
}

inline PngFixture Indexed(int width, int height, int bit_depth, int colours,
                const std::function<int(int, int)>& index) {
  PngFixture fixture{width, height, PNG_COLOR_TYPE_PALETTE, bit_depth, {}, Palette(colours)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fixture.samples.push_back(static_cast<uint8_t>(index(x, y)));
  return fixture;
}

inline PngFixture Grey(int width, int height, const std::function<int(int, int)>& level) {
  PngFixture fixture{width, height, PNG_COLOR_TYPE_GRAY, 8, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fixture.samples.push_back(static_cast<uint8_t>(level(x, y)));
  return fixture;
}

// A PNM file of the given format ('1' to '6') whose pixel (x, y) has grey level `level` (0-255,
// taken as black or white in PBM), with samples scaled to `maxval`.
inline std::string Pnm(char format, int width, int height, int maxval,
                const std::function<int(int, int)>& level) {
  const bool plain = format <= '3', bitmap = format == '1' || format == '4';
  const int channels = format == '3' || format == '6' ? 3 : 1;
  std::string file = std::string("P") + format + "\n# a comment\n" + std::to_string(width) + " " +
                     std::to_string(height) + "\n";
  if (!bitmap) file += std::to_string(maxval) + "\n";
  for (int y = 0; y < height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < width; ++x) {
      if (bitmap) {
        const int black = level(x, y) < 128;
        if (plain) file += black ? "1" : "0";  // no blanks between plain PBM pixels
        bits = static_cast<uint8_t>(bits | black << (7 - x % 8));
        if (!plain && (x % 8 == 7 || x == width - 1)) {
          file += static_cast<char>(bits);
          bits = 0;
        }
        continue;
      }
      const int sample = (level(x, y) * maxval + 127) / 255;
      for (int ch = 0; ch < channels; ++ch) {
        if (plain) {
          file += std::to_string(sample) + " ";
        } else {
          if (maxval > 255) file += static_cast<char>(sample >> 8);
          file += static_cast<char>(sample & 0xFF);
        }
      }
    }
    if (plain) file += "\n";
  }
  return file;
}

// The share of the layout's pixels that are of colour `colour`.
inline double Share(const picture::Picture& p, int colour) {
  int count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) count += p.colour[y][x] == colour;
  return static_cast<double>(count) / (p.width * p.height);
}

/// A fresh directory to write picture files in, and a picture to read them into.
class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    picture_ = std::make_unique<picture::Picture>();
  }
  bool Load(const PngFixture& fixture, const std::string& name = "p.png") {
    WritePng(dir_ / name, fixture);
    return ReadFile(dir_ / name);
  }
  // Reads the picture file at `path` into picture_; the cause of a refusal in error_.
  bool ReadFile(const fs::path& path) {
    const platform::Status read = picture::ReadPictureFile(path.string(), load_, *picture_);
    error_ = read.cause;
    return read.Ok();
  }
  TempDir temp_{"picture"};
  fs::path dir_;
  std::unique_ptr<picture::Picture> picture_;
  std::string error_;
  // Grey levels without dithering, stretched: what most cases look at.
  picture::PictureLoad load_{picture::Layout::kBySize, picture::Halftone::kNone,
                             picture::Fit::kStretch};
};

}  // namespace pixspool::testing
