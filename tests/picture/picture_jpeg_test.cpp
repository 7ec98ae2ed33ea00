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

// A JPEG segment: marker `marker` and its data, the length before it.
std::string Segment(int marker, const std::string& data) {
  const size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} + data;
}

// A progressive colour JPEG of `side` x `side`, 4:4:4, whose `scans` DC scans hold no data at all:
// a few kilobytes that claim a whole picture's coefficients.
std::string EmptyScansJpeg(int side, int scans) {
  const char s1 = static_cast<char>(side >> 8), s0 = static_cast<char>(side & 0xFF);
  std::string file = "\xFF\xD8";
  file += Segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));  // quantisation: all 1
  file += Segment(0xC2, std::string{8, s1, s0, s1, s0, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  file += Segment(0xC4, std::string{0, 1} + std::string(15, '\0') + std::string(1, '\0'));
  const std::string scan = Segment(0xDA, std::string{3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
  for (int i = 0; i < scans; ++i) file += scan;
  return file + "\xFF\xD9";
}

// Picture data that is not there is a picture cut short, whether the file ends or a marker comes
// first; a progressive picture whose coefficients would take more than libjpeg's limit is
// refused before its scans are read.
TEST(JpegTest, MissingPictureDataAndOversizedCoefficientsAreRefused) {
  TempDir dir;
  std::string pgm = "P5\n64 48\n255\n";
  for (int i = 0; i < 64 * 48; ++i) pgm += static_cast<char>(i * 7);
  std::ofstream(dir.path() / "p.pgm", std::ios::binary) << pgm;
  Jpeg("cjpeg -grayscale", dir.path() / "p.pgm", dir.path() / "whole.jpg");
  const std::string whole = ReadFileBytes(dir.path() / "whole.jpg");
  // The header and the scan's own header, then the end of the picture: no data between.
  const size_t scan = whole.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const size_t scan_length = static_cast<uint8_t>(whole[scan + 2]) << 8 | static_cast<uint8_t>(whole[scan + 3]);
  const std::string no_data = whole.substr(0, scan + 2 + scan_length) + "\xFF\xD9";
  constexpr char kTruncated[] = "not a valid JPEG file: the file ends too early (truncated)";
  struct Case {
    const char* what;
    std::string file;
    const char* error;
  } const cases[] = {
      {"whole", whole, ""},
      {"a scan without data", no_data, kTruncated},
      {"half its data, then its end", whole.substr(0, (scan + whole.size()) / 2) + "\xFF\xD9", kTruncated},
      {"progressive, empty scans", EmptyScansJpeg(256, 497), kTruncated},
      {"8192 x 8192 progressive, empty scans", EmptyScansJpeg(8192, 497),
       "the JPEG picture needs more memory than a picture may take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir.path() / "c.jpg", std::ios::binary | std::ios::trunc) << c.file;
    RecordingSink sink;
    std::string error;
    EXPECT_EQ(ReadRows(dir.path() / "c.jpg", sink, error), std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace pixspool::testing
