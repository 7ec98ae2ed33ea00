// The PNG reader: palette pictures keep their indexes, colour and alpha by luminance over white,
// interlaced pictures as plain ones (and in order to a sink without passes), indexes the layout
// cannot hold refused, nothing read after the last row.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "support/picture_files.h"
#include "support/recording_sink.h"

namespace pixspool::picture {
namespace {

using testing::Grey;
using testing::Indexed;
using testing::PngFixture;

// Builds PNG files in memory, loads them and compares what comes out with the function that drew
// them. Tests on PngTest go through Load, which leaves a picture in picture_ or a reason in
// error_, and so check the reader together with the scaling to 800 or 384 columns. The PngRowsTest
// cases bypass that and collect raw rows in a RecordingSink; the last of them assembles its file
// by hand from zlib output and Chunk.
class PngTest : public testing::PictureFileTest {};

TEST_F(PngTest, PalettePicturesKeepTheirIndexes) {
  struct Case {
    int width, bit_depth, colours;
    bool high;
  } cases[] = {{800, 2, 4, true}, {800, 8, 200, true}, {384, 4, 16, false}, {384, 8, 16, false}};
  for (const Case& c : cases) {
    // The pixels stay within the layout's colours even when the palette is larger: the 200-colour
    // case still uses only indexes 0 to 3, so it must load unchanged.
    int top = c.high ? 4 : 16;
    auto index = [&](int x, int y) { return (x * 7 + y * 3) % top; };
    ASSERT_TRUE(Load(Indexed(c.width, 240, c.bit_depth, c.colours, index))) << error_;
    EXPECT_EQ(picture_->high_resolution, c.high);
    EXPECT_EQ(picture_->width, c.width);
    EXPECT_EQ(picture_->height, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(picture_->colour[y][x], index(x, y)) << x << "," << y;
    // Entry 3 exists in every case, the smallest palette having 4 colours.
    EXPECT_EQ(picture_->colour_map[3].red, 30);
    EXPECT_EQ(picture_->colour_map[3].green, 252);
  }
}

TEST_F(PngTest, IndexTooLargeForTheLayoutIsRefused) {
  struct Case {
    int width, bad;
    const char* highest;
  } cases[] = {{800, 4, "3"}, {800, 255, "3"}, {384, 16, "15"}, {1000, 7, "3"}};
  for (const Case& c : cases) {
    // A single bad pixel, 200 rows down, must be enough to refuse a picture that is otherwise all
    // index 1.
    auto index = [&](int x, int y) { return x == 100 && y == 200 ? c.bad : 1; };
    // With 8 bits and 256 palette entries even index 255 is valid PNG, so the refusal can come
    // only from the layout's limit.
    EXPECT_FALSE(Load(Indexed(c.width, 240, 8, 256, index)));
    EXPECT_NE(error_.find("index " + std::to_string(c.bad)), std::string::npos) << error_;
    EXPECT_NE(error_.find(std::string("above ") + c.highest), std::string::npos) << error_;
  }
}

// A palette entry of alpha 0 is paper white whether the indexes are kept or dithered, at the
// layout's own size and scaled; a half-transparent one is its colour laid over white.
TEST_F(PngTest, TransparentPaletteEntriesArePaperWhiteUnderEveryDither) {
  struct Case {
    int width;
    Halftone dither;
  } const cases[] = {{800, Halftone::kAuto},     {800, Halftone::kNone},
                     {800, Halftone::kOrdered},  {800, Halftone::kFloydSteinberg},
                     {1600, Halftone::kAuto},    {1600, Halftone::kNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(static_cast<int>(c.dither)));
    // The left half index 3 (black, alpha 0), the right half index 1 (black, alpha 128).
    PngFixture fixture = Indexed(c.width, 240, 8, 4, [&](int x, int) { return x < c.width / 2 ? 3 : 1; });
    fixture.palette = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    fixture.alphas = {255, 128, 255, 0};
    load_.dither = c.dither;
    ASSERT_TRUE(Load(fixture)) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 400; ++x) ASSERT_EQ(picture_->colour[y][x], 0) << x << "," << y;
    // Luminance 127 over white: level 2 of 4 without a dither, about half the dots with one.
    int dots = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 400; x < 800; ++x) dots += picture_->colour[y][x] != 0;
    if (c.dither == Halftone::kNone)
      EXPECT_EQ(picture_->colour[100][600], 2);
    else
      EXPECT_NEAR(dots, 400 * 240 / 2, 400 * 240 / 20);
  }
}

TEST_F(PngTest, ColourAndAlphaGoByLuminanceOverWhite) {
  PngFixture fixture{800, 240, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}};
  const uint8_t pixels[][4] = {
      {255, 255, 255, 255},  // white: 0
      {0, 0, 0, 255},        // black: 3
      {0, 0, 0, 0},          // transparent over white: 0
      {0, 255, 0, 255},      // green, luminance 150: 1
      {0, 0, 255, 255},      // blue, luminance 29: 3
  };
  // The values fit the nearest of the four greys 255, 170, 85 and 0: green's 150 is 20 away from
  // 170, hence 1, and blue's 29 is nearer to 0 than to 85, hence 3.
  const int expected[] = {0, 3, 0, 1, 3};
  // 800 is a multiple of 5, so each row starts the cycle afresh and column x holds pixels[x % 5]
  // in every row.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) fixture.samples.insert(fixture.samples.end(), pixels[x % 5], pixels[x % 5] + 4);
  ASSERT_TRUE(Load(fixture)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
  // The same opaque colours without an alpha channel.
  PngFixture rgb{800, 240, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  const uint8_t white[3] = {255, 255, 255};  // in place of the transparent pixel
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      // RGB cannot express the transparent pixel, so white takes its place and expected[2] stays
      // 0.
      const uint8_t* from = x % 5 == 2 ? white : pixels[x % 5];
      rgb.samples.insert(rgb.samples.end(), from, from + 3);
    }
  ASSERT_TRUE(Load(rgb)) << error_;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(picture_->colour[100][x], expected[x]) << x;
}

TEST_F(PngTest, InterlacedPicturesScaleAsPlainOnes) {
  const std::function<int(int, int)> level = [](int x, int y) { return (x * 5 + y * 11) % 256; };
  const std::function<int(int, int)> index = [](int x, int y) { return (x / 3 + y) % 4; };
  // The sizes cover pictures that must be scaled, two that fit exactly, and one smaller than a
  // single 8 x 8 interlace tile. Each fixture is taken by value because its interlaced flag is
  // changed below.
  for (PngFixture fixture : {Grey(1001, 333, level), Grey(800, 240, level), Indexed(1601, 250, 2, 4, index),
                             Grey(7, 5, level), Indexed(384, 240, 4, 16, index)}) {
    ASSERT_TRUE(Load(fixture)) << error_;
    // The second Load writes into picture_ again, so the plain result has to be copied first.
    auto plain = std::make_unique<Picture>(*picture_);
    fixture.interlaced = true;
    ASSERT_TRUE(Load(fixture)) << error_;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < picture_->width; ++x)
        ASSERT_EQ(picture_->colour[y][x], plain->colour[y][x])
            << fixture.width << ": " << x << "," << y;
  }
}

TEST(PngRowsTest, AnInterlacedPictureComesInOrderToASinkWithoutPasses) {
  testing::TempDir dir;
  auto level = [](int x, int y) { return (x * 7 + y * 13) % 251; };
  // Neither 37 nor 23 is a multiple of 8, which leaves partial interlace tiles at the right and
  // bottom edges.
  PngFixture plain = Grey(37, 23, level), interlaced = plain;
  interlaced.interlaced = true;
  testing::WritePng(dir.path() / "plain.png", plain);
  testing::WritePng(dir.path() / "interlaced.png", interlaced);
  testing::RecordingSink plain_rows, interlaced_rows;
  std::string error;
  ASSERT_TRUE(testing::ReadRows(dir.path() / "plain.png", plain_rows, error)) << error;
  ASSERT_TRUE(testing::ReadRows(dir.path() / "interlaced.png", interlaced_rows, error)) << error;
  EXPECT_TRUE(interlaced_rows.finished);
  EXPECT_EQ(interlaced_rows.rows, plain_rows.rows);
  // Ties the plain rows to the source as well, since two equally wrong readings would pass the
  // comparison above. Here (252 + 286) % 251 is 36.
  EXPECT_EQ(plain_rows.rows[22][36], level(36, 22));
}

// A chunk of a PNG file: length, type, data, CRC (`good_crc` false: a wrong one).
std::string Chunk(const char* type, const std::string& data, bool good_crc = true) {
  std::string chunk;
  // The length is big-endian and counts the data alone: 13 bytes give 0, 0, 0, 13.
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(data.size() >> shift);
  chunk += std::string(type, 4) + data;
  // The CRC covers type and data but not the length, hence the 4 bytes skipped.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
  if (!good_crc) crc ^= 1;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(crc >> shift);
  return chunk;
}

TEST(PngRowsTest, APngIsNotReadPastItsLastRow) {
  // 64 x 16 grey: the rows in the first data chunk, then a data chunk that would inflate to 64 MiB
  // of zeros and carries a wrong CRC, and no end chunk: reading on would refuse the file.
  std::string rows;
  for (int y = 0; y < 16; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < 64; ++x) rows += static_cast<char>(x * 4);
  }
  // Zeroed allocator fields make zlib use its own default allocation.
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::string first(1 << 16, '\0'), rest(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(rows.data());
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = reinterpret_cast<Bytef*>(first.data());
  z.avail_out = static_cast<uInt>(first.size());
  // A sync flush pushes out everything needed to inflate the 16 rows but leaves the stream open,
  // so the first chunk alone yields the whole picture while the reader has not yet seen the end of
  // the data.
  ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  first.resize(first.size() - z.avail_out);
  const std::string zeros(1 << 20, '\0');
  z.next_out = reinterpret_cast<Bytef*>(rest.data());
  z.avail_out = static_cast<uInt>(rest.size());
  // Continues the same deflate stream with 64 blocks of 1 MiB; only the last block finishes it,
  // which is why the expected result changes at i == 63.
  for (int i = 0; i < 64; ++i) {
    // zlib declares its input pointer non-const, though deflate does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    ASSERT_EQ(deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH), i == 63 ? Z_STREAM_END : Z_OK);
  }
  rest.resize(rest.size() - z.avail_out);
  deflateEnd(&z);
  // The explicit length keeps the embedded zero bytes. The fields are width 0x40 = 64, height 0x10
  // = 16, depth 8, colour type 0 (grey), then default compression, filter and no interlace.
  std::string header = std::string("\0\0\0\x40\0\0\0\x10\x08\0\0\0\0", 13);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                          Chunk("IDAT", first) + Chunk("IDAT", rest, false);
  testing::TempDir dir;
  std::ofstream(dir.path() / "p.png", std::ios::binary) << png;
  testing::RecordingSink sink;
  std::string error;
  ASSERT_TRUE(testing::ReadRows(dir.path() / "p.png", sink, error)) << error;
  ASSERT_EQ(sink.rows.size(), 16u);
  // The last pixel of the last row is 63 * 4 = 252, so the first chunk was inflated to its end.
  EXPECT_EQ(sink.rows[15][63], 252);
}

// The chunk the last row comes in is checked to its CRC: a wrong one refuses the file however
// the rows are split over the data chunks; what follows that chunk is still not read.
TEST(PngRowsTest, TheLastRowsDataChunkIsCheckedToItsCrc) {
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < 16; ++x) rows += static_cast<char>(x * 16 + y);
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string data(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(data.data()), &size,
                     reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size())),
            Z_OK);
  data.resize(size);
  const std::string start = std::string("\x89PNG\r\n\x1a\n", 8) +
                            Chunk("IHDR", std::string("\0\0\0\x10\0\0\0\x08\x08\0\0\0\0", 13));
  const std::string end = Chunk("IEND", "");
  const std::string head = data.substr(0, data.size() / 2), tail = data.substr(data.size() / 2);
  struct Case {
    const char* what;
    std::string file;
    const char* error;  // "": read
  } const cases[] = {
      {"whole", start + Chunk("IDAT", data) + end, ""},
      {"then a chunk of no use", start + Chunk("IDAT", data) + Chunk("tEXt", "a", false) + end, ""},
      {"one data chunk, a wrong CRC", start + Chunk("IDAT", data, false) + end,
       "not a valid PNG file: IDAT: CRC error"},
      {"two, the last one's CRC wrong", start + Chunk("IDAT", head) + Chunk("IDAT", tail, false) + end,
       "not a valid PNG file: IDAT: CRC error"},
      {"two, the first one's CRC wrong", start + Chunk("IDAT", head, false) + Chunk("IDAT", tail) + end,
       "not a valid PNG file: IDAT: CRC error"},
      {"cut in the CRC", start + Chunk("IDAT", data).substr(0, data.size() + 10),
       "not a valid PNG file: the file ends too early (truncated)"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir.path() / "p.png", std::ios::binary | std::ios::trunc) << c.file;
    testing::RecordingSink sink;
    std::string error;
    const bool read = testing::ReadRows(dir.path() / "p.png", sink, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(read, std::string(c.error).empty());
    if (read) {
      EXPECT_EQ(sink.rows[7][15], 15 * 16 + 7);
    }
  }
}

}  // namespace
}  // namespace pixspool::picture
