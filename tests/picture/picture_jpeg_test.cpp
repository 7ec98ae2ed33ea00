// The JPEG reader into a row sink of the test's own: decoded at the reduced scale the sink's
// shrink allows, with djpeg's samples; plain CMYK inks and Adobe's inverted ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "support/capture_fakes.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

// Runs one of libjpeg's programs on `in`, its output to `out`.
void Jpeg(const std::string& command, const fs::path& in, const fs::path& out) {
  const std::string line = command + " < '" + in.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

TEST(JpegTest, AJpegIsDecodedAtTheReducedScaleTheShrinkAllows) {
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
    ASSERT_TRUE(ReadRows(dir.path() / "p.jpg", sink, error)) << error;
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

TEST(JpegTest, PlainCmykInksPrintAsInksAndAdobesAsInvertedOnes) {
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
    ASSERT_TRUE(ReadRows(dir.path() / "c.jpg", sink, error)) << error;
    EXPECT_GE(sink.rows[8][4], 250) << "no ink is paper white";
    EXPECT_LE(sink.rows[8][60], 5) << "black ink is black";
  }
}

}  // namespace
}  // namespace pixspool::testing
