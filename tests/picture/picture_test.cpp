#include "picture/picture.h"
#include "board/picture_choice.h"
#include "picture/picture_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace pixspool::platform {
namespace {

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
};

int Channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

void WritePng(const fs::path& path, const PngFixture& fixture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bit_depth, fixture.colour_type,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty())
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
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

std::vector<png_color> Palette(int n) {
  std::vector<png_color> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<png_byte>(i * 10), static_cast<png_byte>(255 - i), static_cast<png_byte>(i)});
  return p;
}

PngFixture Indexed(int width, int height, int bit_depth, int colours,
                const std::function<int(int, int)>& index) {
  PngFixture fixture{width, height, PNG_COLOR_TYPE_PALETTE, bit_depth, {}, Palette(colours)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fixture.samples.push_back(static_cast<uint8_t>(index(x, y)));
  return fixture;
}

PngFixture Grey(int width, int height, const std::function<int(int, int)>& level) {
  PngFixture fixture{width, height, PNG_COLOR_TYPE_GRAY, 8, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fixture.samples.push_back(static_cast<uint8_t>(level(x, y)));
  return fixture;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    picture_ = std::make_unique<Picture>();
  }
  bool Load(const PngFixture& fixture, const std::string& name = "p.png") {
    WritePng(dir_ / name, fixture);
    return ReadPictureFile((dir_ / name).string(), load_, *picture_, error_);
  }
  testing::TempDir temp_{"picture"};
  fs::path dir_;
  std::unique_ptr<Picture> picture_;
  std::string error_;
  // Grey levels without dithering, stretched: what the cases below look at.
  PictureLoad load_{Layout::kBySize, Dither::kNone, Fit::kStretch};
};

TEST_F(PictureTest, PalettePicturesKeepTheirIndexes) {
  struct Case {
    int width, bit_depth, colours;
    bool high;
  } cases[] = {{800, 2, 4, true}, {800, 8, 200, true}, {384, 4, 16, false}, {384, 8, 16, false}};
  for (const Case& c : cases) {
    int top = c.high ? 4 : 16;
    auto index = [&](int x, int y) { return (x * 7 + y * 3) % top; };
    ASSERT_TRUE(Load(Indexed(c.width, 240, c.bit_depth, c.colours, index))) << error_;
    EXPECT_EQ(picture_->high_resolution, c.high);
    EXPECT_EQ(picture_->width, c.width);
    EXPECT_EQ(picture_->height, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(picture_->colour[y][x], index(x, y)) << x << "," << y;
    EXPECT_EQ(picture_->colour_map[3].red, 30);
    EXPECT_EQ(picture_->colour_map[3].green, 252);
  }
}

TEST_F(PictureTest, IndexTooLargeForTheLayoutIsRefused) {
  struct Case {
    int width, bad;
    const char* highest;
  } cases[] = {{800, 4, "3"}, {800, 255, "3"}, {384, 16, "15"}, {1000, 7, "3"}};
  for (const Case& c : cases) {
    auto index = [&](int x, int y) { return x == 100 && y == 200 ? c.bad : 1; };
    EXPECT_FALSE(Load(Indexed(c.width, 240, 8, 256, index)));
    EXPECT_NE(error_.find("index " + std::to_string(c.bad)), std::string::npos) << error_;
    EXPECT_NE(error_.find(std::string("above ") + c.highest), std::string::npos) << error_;
  }
}

TEST_F(PictureTest, GreyLevelsByLuminanceLightestIsColourZero) {
  // High resolution: four levels.
  const int high_levels[] = {255, 170, 85, 0};
  ASSERT_TRUE(Load(Grey(800, 240, [&](int x, int) { return high_levels[x % 4]; }))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture_->colour[17][x], x % 4);
  EXPECT_EQ(picture_->colour_map[0].red, 255);
  EXPECT_EQ(picture_->colour_map[3].blue, 0);
  // Medium resolution: sixteen.
  ASSERT_TRUE(Load(Grey(384, 240, [](int x, int) { return 255 - 17 * (x % 16); }))) << error_;
  EXPECT_FALSE(picture_->high_resolution);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(picture_->colour[0][x], x % 16);
}

TEST_F(PictureTest, ColourAndAlphaGoByLuminanceOverWhite) {
  PngFixture fixture{800, 240, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}};
  const uint8_t pixels[][4] = {
      {255, 255, 255, 255},  // white: 0
      {0, 0, 0, 255},        // black: 3
      {0, 0, 0, 0},          // transparent over white: 0
      {0, 255, 0, 255},      // green, luminance 150: 1
      {0, 0, 255, 255},      // blue, luminance 29: 3
  };
  const int expected[] = {0, 3, 0, 1, 3};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) fixture.samples.insert(fixture.samples.end(), pixels[x % 5], pixels[x % 5] + 4);
  ASSERT_TRUE(Load(fixture)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
  // The same opaque colours without an alpha channel.
  PngFixture rgb{800, 240, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  const uint8_t white[3] = {255, 255, 255};  // in place of the transparent pixel
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint8_t* from = x % 5 == 2 ? white : pixels[x % 5];
      rgb.samples.insert(rgb.samples.end(), from, from + 3);
    }
  ASSERT_TRUE(Load(rgb)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
}

TEST_F(PictureTest, OtherSizesAreScaledTo800By240) {
  // Grey 400 x 120: each source pixel becomes two by two.
  auto level = [](int x, int y) { return (x + y) % 2 ? 0 : 255; };
  ASSERT_TRUE(Load(Grey(400, 120, level))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  EXPECT_EQ(picture_->width, 800);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], level(x / 2, y / 2) ? 0 : 3);
  // Grey 1600 x 240: two source pixels averaged into one, 0 and 170 giving 85.
  ASSERT_TRUE(Load(Grey(1600, 240, [](int x, int) { return x % 2 ? 0 : 170; }))) << error_;
  EXPECT_EQ(picture_->colour[5][5], 2);
  // A palette picture of 1600 x 480 takes the pixel under each centre.
  ASSERT_TRUE(Load(Indexed(1600, 480, 8, 4, [](int x, int y) { return (x % 2) * 2 + y % 2; })))
      << error_;
  EXPECT_EQ(picture_->colour[10][10], 3);
  // An interlaced one reads the same.
  PngFixture interlaced = Indexed(384, 240, 4, 16, [](int x, int y) { return (x ^ y) & 15; });
  interlaced.interlaced = true;
  ASSERT_TRUE(Load(interlaced)) << error_;
  EXPECT_EQ(picture_->colour[3][12], 15);
}

TEST_F(PictureTest, PicturesWiderThanAPhotoAreScaled) {
  // Grey 8000 x 240: ten source columns to each pixel, black and white by turns.
  ASSERT_TRUE(Load(Grey(8000, 240, [](int x, int) { return (x / 10) % 2 ? 0 : 255; }))) << error_;
  EXPECT_TRUE(picture_->high_resolution);
  for (int y : {0, 239})
    for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], x % 2 ? 3 : 0) << x;
  // Palette 4800 x 240: the centre of pixel x is source column 6x + 3.
  ASSERT_TRUE(Load(Indexed(4800, 240, 2, 4, [](int x, int) { return (x / 6) % 4; }))) << error_;
  for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[120][x], x % 4) << x;
}

TEST_F(PictureTest, AbsurdSizesAreRefused) {
  EXPECT_FALSE(Load(Grey(70000, 1, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
  EXPECT_FALSE(Load(Grey(1, 70000, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
}

TEST_F(PictureTest, InterlacedPicturesScaleAsPlainOnes) {
  const std::function<int(int, int)> level = [](int x, int y) { return (x * 5 + y * 11) % 256; };
  const std::function<int(int, int)> index = [](int x, int y) { return (x / 3 + y) % 4; };
  for (PngFixture fixture : {Grey(1001, 333, level), Grey(800, 240, level), Indexed(1601, 250, 2, 4, index),
                             Grey(7, 5, level), Indexed(384, 240, 4, 16, index)}) {
    ASSERT_TRUE(Load(fixture)) << error_;
    auto plain = std::make_unique<Picture>(*picture_);
    fixture.interlaced = true;
    ASSERT_TRUE(Load(fixture)) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < picture_->width; ++x)
        ASSERT_EQ(picture_->colour[y][x], plain->colour[y][x])
            << fixture.width << ": " << x << "," << y;
  }
}

TEST_F(PictureTest, IndexTooLargeIsRefusedEvenWhereScalingSkipsIt) {
  // 1600 x 480 takes the odd columns and rows only; the bad index sits at (0, 0).
  EXPECT_FALSE(Load(Indexed(1600, 480, 8, 8, [](int x, int y) { return x + y == 0 ? 5 : 1; })));
  EXPECT_NE(error_.find("index 5 is above 3"), std::string::npos) << error_;
}

TEST_F(PictureTest, UnreadableFilesAreRefusedWithAReason) {
  WritePng(dir_ / "whole.png", Indexed(800, 240, 2, 4, [](int x, int y) { return (x * y) % 4; }));
  auto size = fs::file_size(dir_ / "whole.png");
  fs::copy_file(dir_ / "whole.png", dir_ / "cut.png");
  fs::resize_file(dir_ / "cut.png", size / 2);
  std::ofstream(dir_ / "text.png") << "this is not a picture\n";
  std::ofstream(dir_ / "tiny.png") << "\x89PN";
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {{"cut.png", "truncated"},
               {"text.png", "not a PNG"},
               {"tiny.png", "not a PNG"},
               {"missing.png", "No such file"},
               {"", "Is a directory"}};
  for (const Case& c : cases) {
    fs::path path = dir_ / c.name;
    EXPECT_FALSE(ReadPictureFile(path.string(), load_, *picture_, error_)) << c.name;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << c.name << ": " << error_;
  }
}

// A PNM file of the given format ('1' to '6') whose pixel (x, y) has grey level `level` (0-255,
// taken as black or white in PBM), with samples scaled to `maxval`.
std::string Pnm(char format, int width, int height, int maxval,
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

class PnmTest : public PictureTest {
 protected:
  bool LoadText(const std::string& text, const std::string& name = "p.pnm") {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return ReadPictureFile((dir_ / name).string(), load_, *picture_, error_);
  }
};

TEST_F(PnmTest, EveryFormatReadsItsPixels) {
  const int levels[] = {255, 170, 85, 0};
  auto grey = [&](int x, int y) { return levels[(x + y / 3) % 4]; };
  auto two = [](int x, int y) { return (x / 3 + y) % 2 ? 0 : 255; };
  struct Case {
    char format;
    int maxval;
    bool bitmap;
  } cases[] = {{'1', 1, true}, {'4', 1, true},    {'2', 255, false}, {'5', 255, false},
               {'5', 65535, false}, {'2', 1000, false}, {'3', 255, false}, {'6', 65535, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("P") + c.format + " maxval " + std::to_string(c.maxval));
    const auto& level = c.bitmap ? std::function<int(int, int)>(two) : std::function<int(int, int)>(grey);
    ASSERT_TRUE(LoadText(Pnm(c.format, 800, 240, c.maxval, level))) << error_;
    EXPECT_TRUE(picture_->high_resolution);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x)
        ASSERT_EQ(picture_->colour[y][x], 3 - level(x, y) / 85) << x << "," << y;
  }
  // 384 x 240 is medium resolution, as for PNG.
  ASSERT_TRUE(LoadText(Pnm('5', 384, 240, 255, [](int x, int) { return 255 - 17 * (x % 16); })));
  EXPECT_FALSE(picture_->high_resolution);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(picture_->colour[100][x], x % 16);
}

TEST_F(PnmTest, BrokenFilesAreRefusedWithAReason) {
  std::string whole = Pnm('6', 40, 30, 255, [](int x, int) { return x * 6; });
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {whole.substr(0, whole.size() - 5), "truncated"},
      {"P5 10", "truncated"},
      {"P2 2 2 255\n1 2 3 300\n", "above the maximum value"},
      {"P2 2 2 0\n", "maximum value is not 1 to 65535"},
      {"P5 2 x 255 ", "no height"},
      {"P1 2 1\n0 2\n", "neither 0 nor 1"},
      {"P4 0 10\n", "no pixels"},
      {"P4 9000 9000\n", "9000 x 9000 pixels, more than the 67108864 (8192 x 8192)"},
      {"P7\nWIDTH 1\n", "not a PNG, PNM, JPEG or GIF picture"},
      {"", "not a PNG, PNM, JPEG or GIF picture"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadText(c.text)) << c.text;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << c.text << ": " << error_;
  }
}

// The share of the layout's pixels that are of colour `colour`.
double Share(const Picture& p, int colour) {
  int count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) count += p.colour[y][x] == colour;
  return static_cast<double>(count) / (p.width * p.height);
}

TEST_F(PictureTest, DitheringMakesHalftonesOfBlackAndWhite) {
  for (Dither dither : {Dither::kAuto, Dither::kFloydSteinberg, Dither::kOrdered}) {
    load_.dither = dither;
    for (int grey : {128, 64, 200}) {
      // Of another size than the layout, so scaled too.
      ASSERT_TRUE(Load(Grey(1000, 300, [&](int, int) { return grey; }))) << error_;
      const double black = Share(*picture_, 3);
      EXPECT_NEAR(black, (255 - grey) / 255.0, 0.02) << int(dither) << " grey " << grey;
      EXPECT_NEAR(Share(*picture_, 0) + black, 1.0, 1e-9) << "only white and black";
    }
  }
  // Medium resolution's black is colour 15.
  load_.dither = Dither::kFloydSteinberg;
  ASSERT_TRUE(Load(Grey(384, 240, [](int, int) { return 128; }))) << error_;
  EXPECT_NEAR(Share(*picture_, 15), 0.5, 0.02);
}

TEST_F(PictureTest, DitheringKeepsTwoLevelPicturesAndAutoKeepsPalettes) {
  auto two = [](int x, int y) { return (x * 3 + y * 7) % 5 < 2 ? 0 : 255; };
  for (Dither dither : {Dither::kAuto, Dither::kFloydSteinberg, Dither::kOrdered}) {
    load_.dither = dither;
    ASSERT_TRUE(Load(Grey(800, 240, two))) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 800; ++x) ASSERT_EQ(picture_->colour[y][x], two(x, y) ? 0 : 3);
  }
  auto index = [](int x, int y) { return (x + y) % 4; };
  load_.dither = Dither::kAuto;
  ASSERT_TRUE(Load(Indexed(800, 240, 2, 4, index))) << error_;
  EXPECT_EQ(picture_->colour[7][2], 1);
  // Asked to dither, a palette picture goes by its colours: the palette below is black and white.
  load_.dither = Dither::kFloydSteinberg;
  PngFixture bw = Indexed(800, 240, 2, 4, index);
  bw.palette = {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  ASSERT_TRUE(Load(bw)) << error_;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture_->colour[0][x], x % 2 ? 3 : 0) << x;
}

TEST_F(PictureTest, FitFillAndStretchPlaceThePicture) {
  // 300 x 300, black in its top 50 rows: on 2:1 dots it fits 480 pixels wide, centred.
  auto top_band = [](int, int y) { return y < 50 ? 0 : 255; };
  struct Case {
    Fit fit;
    double aspect;
    int printed_width;
    Layout layout;
    int first_column, end_column;  // black columns in row 0
    int black_rows;                // black rows in the middle column
  } cases[] = {
      {Fit::kFit, 2.0, 0, Layout::kHigh, 160, 640, 40},
      {Fit::kFit, 2.0, 792, Layout::kHigh, 156, 636, 40},
      {Fit::kFit, 1.0, 0, Layout::kMedium, 72, 312, 40},
      {Fit::kFill, 2.0, 0, Layout::kHigh, 0, 0, 0},  // rows 60-240 of the picture shown
      {Fit::kStretch, 2.0, 0, Layout::kHigh, 0, 800, 40},
      {Fit::kStretch, 2.0, 792, Layout::kHigh, 0, 792, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.fit)) + " aspect " + std::to_string(c.aspect));
    load_ = PictureLoad{c.layout, Dither::kNone, c.fit, c.aspect, c.printed_width};
    ASSERT_TRUE(Load(Grey(300, 300, top_band))) << error_;
    for (int x = 0; x < picture_->width; ++x)
      ASSERT_EQ(picture_->colour[0][x] != 0, x >= c.first_column && x < c.end_column) << x;
    int rows = 0;
    for (int y = 0; y < 240; ++y) rows += picture_->colour[y][picture_->width / 2] != 0;
    EXPECT_EQ(rows, c.black_rows);
  }
  // A wide picture fits the whole width, its height cut to keep its proportions.
  load_ = PictureLoad{Layout::kHigh, Dither::kNone, Fit::kFit, 2.0, 0};
  ASSERT_TRUE(Load(Grey(1000, 100, [](int, int) { return 0; }))) << error_;
  EXPECT_NEAR(Share(*picture_, 3), 40.0 / 240, 1e-9);  // 800 / 10 / 2 = 40 rows
  // The layout's own size is taken pixel for pixel whatever the fit.
  load_.fit = Fit::kFill;
  ASSERT_TRUE(Load(Grey(800, 240, top_band))) << error_;
  EXPECT_NEAR(Share(*picture_, 3), 50.0 / 240, 1e-9);
}

TEST_F(PictureTest, ChoiceFollowsTheEnvironment) {
  WritePng(dir_ / "square.png", Grey(300, 300, [](int, int) { return 100; }));
  const std::string square = (dir_ / "square.png").string();
  testing::FakeEnvironment environment;
  struct Case {
    const char* picture;  // nullptr: unset
    const char* dither;
    const char* fit;
    PictureChoice choice;
    const char* error;      // part of the error line
    int black_at_column_0;  // -1: not looked at
  } cases[] = {
      {nullptr, nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"", nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"@medium", nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"@none", nullptr, nullptr, PictureChoice::kNone, "", -1},
      {"/nonexistent/picture.png", nullptr, nullptr, PictureChoice::kRefused,
       "picture /nonexistent/picture.png: No such file", -1},
      {square.c_str(), "sharp", nullptr, PictureChoice::kRefused,
       "PIXSPOOL_DITHER sharp: not auto, none, floyd-steinberg or ordered", -1},
      {square.c_str(), nullptr, nullptr, PictureChoice::kPicture, "", 0},  // fitted: paper beside
      {square.c_str(), "none", "stretch", PictureChoice::kPicture, "", 2},  // stretched, 4 levels
      {square.c_str(), nullptr, "fit", PictureChoice::kPicture, "", 0},
      {square.c_str(), "ordered", "stretch", PictureChoice::kPicture, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture ? c.picture : "unset");
    auto set = [&environment](const char* name, const char* value) {
      if (value == nullptr)
        environment.Unset(name);
      else
        environment.Set(name, value);
    };
    set("PIXSPOOL_PICTURE", c.picture);
    set("PIXSPOOL_DITHER", c.dither);
    set("PIXSPOOL_FIT", c.fit);
    std::string error;
    EXPECT_EQ(ChoosePicture(environment, *picture_, error), c.choice);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (c.choice != PictureChoice::kRefused) {
      EXPECT_EQ(error, "");
    }
    if (c.black_at_column_0 >= 0) {
      EXPECT_EQ(picture_->colour[120][0], c.black_at_column_0);
    }
    // The square's grey is dithered to black and white unless the dither is none.
    if (c.picture == square.c_str() && c.choice == PictureChoice::kPicture &&
        (c.dither == nullptr || std::string(c.dither) != "none")) {
      EXPECT_NEAR(Share(*picture_, 3) + Share(*picture_, 0), 1.0, 1e-9);
    }
  }
  for (const char* name : {"PIXSPOOL_PICTURE", "PIXSPOOL_DITHER", "PIXSPOOL_FIT"})
    environment.Unset(name);
  // The built-in pictures.
  ASSERT_EQ(ChoosePicture(environment, *picture_, error_), PictureChoice::kPicture);
  EXPECT_TRUE(picture_->high_resolution);
}

TEST(BuiltInPictureTest, FramedInRangeAndNotSymmetric) {
  auto p = std::make_unique<Picture>();
  for (bool high : {true, false}) {
    if (high)
      BuiltInHighPicture(*p);
    else
      BuiltInMediumPicture(*p);
    const int w = high ? 800 : 384, top = high ? 3 : 15;
    EXPECT_EQ(p->high_resolution, high);
    EXPECT_EQ(p->width, w);
    bool used[16] = {};
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_LE(p->colour[y][x], top);
        used[p->colour[y][x]] = true;
      }
    for (int c = 0; c <= top; ++c) EXPECT_TRUE(used[c]) << "colour " << c;
    for (int x = 0; x < w; ++x) EXPECT_TRUE(p->colour[0][x] && p->colour[239][x]) << x;
    for (int y = 0; y < 240; ++y) EXPECT_TRUE(p->colour[y][0] && p->colour[y][w - 1]) << y;
    int mirror_diff = 0, flip_diff = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < w; ++x) {
        mirror_diff += p->colour[y][x] != p->colour[y][w - 1 - x];
        flip_diff += p->colour[y][x] != p->colour[239 - y][x];
      }
    EXPECT_GT(mirror_diff, 1000);
    EXPECT_GT(flip_diff, 1000);
  }
}

}  // namespace
}  // namespace pixspool::platform
