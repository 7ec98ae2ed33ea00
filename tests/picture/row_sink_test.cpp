// The readers through a row sink of the test's own: each row once, whole and in order to a sink
// that takes no passes (interlaced PNG and GIF, turned JPEG), the size asked before the rows, a
// JPEG decoded at the reduced size the sink's shrink allows, and what each reader does not read.
#include "picture/row_sink.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "picture/picture_reader.h"
#include "support/capture_fakes.h"

namespace pixspool::platform {
namespace {

namespace fs = std::filesystem;
using pixspool::testing::ReadFileBytes;
using pixspool::testing::TempDir;

// Keeps what a reader hands it, and checks the order of the calls.
class RecordingSink : public PictureRowSink {
 public:
  explicit RecordingSink(double shrink = 1) : shrink_(shrink) {}
  double Shrink(uint32_t width, uint32_t height) const override {
    asked.emplace_back(width, height);
    EXPECT_FALSE(begun) << "Shrink after Begin";
    return shrink_;
  }
  bool Begin(const PictureShape& s, std::string&) override {
    EXPECT_FALSE(begun);
    EXPECT_FALSE(s.passes) << "passes to a sink that does not take them";
    begun = true;
    shape = s;
    return true;
  }
  bool AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count, const uint8_t* samples,
              std::string&) override {
    EXPECT_TRUE(begun);
    EXPECT_EQ(y, rows.size()) << "rows out of order";
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(step, 1u);
    EXPECT_EQ(count, shape.width);
    rows.emplace_back(samples, samples + count);
    return true;
  }
  bool Finish(std::string&) override {
    EXPECT_EQ(rows.size(), shape.height);
    finished = true;
    return true;
  }

  mutable std::vector<std::pair<uint32_t, uint32_t>> asked;
  bool begun = false, finished = false;
  PictureShape shape;
  std::vector<std::vector<uint8_t>> rows;

 private:
  double shrink_;
};

bool Read(const fs::path& path, RecordingSink& sink, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr);
  const bool read = ReadPictureRows(file, sink, error);
  std::fclose(file);
  return read;
}

void WriteGreyPng(const fs::path& path, int width, int height, bool interlaced) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 251);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &pixels[static_cast<size_t>(y) * width];
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST(RowSinkTest, InterlacedPicturesComeInOrderToASinkWithoutPasses) {
  TempDir dir;
  WriteGreyPng(dir.path() / "plain.png", 37, 23, false);
  WriteGreyPng(dir.path() / "interlaced.png", 37, 23, true);
  RecordingSink plain, interlaced;
  std::string error;
  ASSERT_TRUE(Read(dir.path() / "plain.png", plain, error)) << error;
  ASSERT_TRUE(Read(dir.path() / "interlaced.png", interlaced, error)) << error;
  EXPECT_TRUE(interlaced.finished);
  EXPECT_EQ(interlaced.rows, plain.rows);
  EXPECT_EQ(plain.shape.width, 37u);

  // The same with GIF's four passes, as indexes with their palette.
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
  for (bool interlace : {false, true}) {
    int code = 0;
    const fs::path path = dir.path() / (interlace ? "i.gif" : "p.gif");
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 19, 11, 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, 19, 11, interlace, nullptr);
    const int order[] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    for (int r = 0; r < 11; ++r) {
      const int y = interlace ? order[r] : r;
      GifPixelType row[19];
      for (int x = 0; x < 19; ++x) row[x] = static_cast<GifPixelType>((x + 2 * y) % 4);
      EGifPutLine(gif, row, 19);
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &code);
  }
  RecordingSink plain_gif, interlaced_gif;
  ASSERT_TRUE(Read(dir.path() / "p.gif", plain_gif, error)) << error;
  ASSERT_TRUE(Read(dir.path() / "i.gif", interlaced_gif, error)) << error;
  EXPECT_TRUE(interlaced_gif.shape.indexed);
  EXPECT_EQ(interlaced_gif.shape.palette_size, 4);
  EXPECT_EQ(interlaced_gif.shape.palette[1].red, 255);
  EXPECT_EQ(interlaced_gif.rows, plain_gif.rows);
  EXPECT_EQ(plain_gif.rows[10][5], (5 + 20) % 4);
}

// Runs one of libjpeg's programs on `in`, its output to `out`.
void Jpeg(const std::string& command, const fs::path& in, const fs::path& out) {
  const std::string line = command + " < '" + in.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

TEST(RowSinkTest, AJpegIsDecodedAtTheReducedScaleTheShrinkAllows) {
  TempDir dir;
  std::string pgm = "P5\n203 101\n255\n";
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 203; ++x) pgm += static_cast<char>((x * 3 + y * 5) % 256);
  std::ofstream(dir.path() / "p.pgm", std::ios::binary) << pgm;
  Jpeg("cjpeg -grayscale", dir.path() / "p.pgm", dir.path() / "p.jpg");
  struct Case {
    double shrink;
    const char* scale;
    uint32_t width, height;
  } cases[] = {{1.9, "1/1", 203, 101}, {2, "1/2", 102, 51}, {5, "1/4", 51, 26}, {100, "1/8", 26, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    RecordingSink sink(c.shrink);
    std::string error;
    ASSERT_TRUE(Read(dir.path() / "p.jpg", sink, error)) << error;
    ASSERT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(sink.asked[0], std::make_pair(203u, 101u));  // asked with the file's own size
    EXPECT_EQ(sink.shape.width, c.width);
    EXPECT_EQ(sink.shape.height, c.height);
    Jpeg(std::string("djpeg -scale ") + c.scale, dir.path() / "p.jpg", dir.path() / "d.pgm");
    const std::string decoded = ReadFileBytes(dir.path() / "d.pgm");
    std::string samples;
    for (const auto& row : sink.rows) samples.append(row.begin(), row.end());
    ASSERT_GE(decoded.size(), samples.size());
    EXPECT_TRUE(decoded.substr(decoded.size() - samples.size()) == samples) << "not djpeg's samples";
  }
}

TEST(RowSinkTest, PlainCmykInksPrintAsInksAndAdobesAsInvertedOnes) {
  TempDir dir;
  for (bool adobe : {false, true}) {
    // The left half without ink, the right half all black ink.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    std::FILE* file = std::fopen((dir.path() / "c.jpg").c_str(), "wb");
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = 64;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    const uint8_t none = adobe ? 255 : 0, full = adobe ? 0 : 255;
    std::vector<uint8_t> row;
    for (int x = 0; x < 64; ++x) row.insert(row.end(), {none, none, none, x < 32 ? none : full});
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    RecordingSink sink;
    std::string error;
    ASSERT_TRUE(Read(dir.path() / "c.jpg", sink, error)) << error;
    EXPECT_GE(sink.rows[8][4], 250) << "no ink is paper white";
    EXPECT_LE(sink.rows[8][60], 5) << "black ink is black";
  }
}

// A chunk of a PNG file: length, type, data, CRC (`good_crc` false: a wrong one).
std::string Chunk(const char* type, const std::string& data, bool good_crc = true) {
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(data.size() >> shift);
  chunk += std::string(type, 4) + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
  if (!good_crc) crc ^= 1;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(crc >> shift);
  return chunk;
}

TEST(RowSinkTest, APngIsNotReadPastItsLastRow) {
  // 64 x 16 grey: the rows in the first data chunk, then a data chunk that would inflate to 64 MiB
  // of zeros and carries a wrong CRC, and no end chunk: reading on would refuse the file.
  std::string rows;
  for (int y = 0; y < 16; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < 64; ++x) rows += static_cast<char>(x * 4);
  }
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::string first(1 << 16, '\0'), rest(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(rows.data());
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = reinterpret_cast<Bytef*>(first.data());
  z.avail_out = static_cast<uInt>(first.size());
  ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  first.resize(first.size() - z.avail_out);
  const std::string zeros(1 << 20, '\0');
  z.next_out = reinterpret_cast<Bytef*>(rest.data());
  z.avail_out = static_cast<uInt>(rest.size());
  for (int i = 0; i < 64; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    ASSERT_EQ(deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH), i == 63 ? Z_STREAM_END : Z_OK);
  }
  rest.resize(rest.size() - z.avail_out);
  deflateEnd(&z);
  std::string header = std::string("\0\0\0\x40\0\0\0\x10\x08\0\0\0\0", 13);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                          Chunk("IDAT", first) + Chunk("IDAT", rest, false);
  TempDir dir;
  std::ofstream(dir.path() / "p.png", std::ios::binary) << png;
  RecordingSink sink;
  std::string error;
  ASSERT_TRUE(Read(dir.path() / "p.png", sink, error)) << error;
  ASSERT_EQ(sink.rows.size(), 16u);
  EXPECT_EQ(sink.rows[15][63], 252);
}

}  // namespace
}  // namespace pixspool::platform
