// JPEG and GIF pictures through the built pixprint: a JPEG prints as djpeg's own decoding of it
// does (to grey, as djpeg -grayscale, for every kind but CMYK and YCCK, which go by djpeg's colour;
// each EXIF orientation, the reduced scales), a GIF as a PNG of the same
// indexes; palette pictures beyond the layout dithered; a 16-bit PNG as a 16-bit PNM.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "pixprint_support.h"

namespace pixspool::testing {
namespace {

// Pixels row after row, `channels` (1 grey, 3 RGB, 4 CMYK) bytes each.
struct Raster {
  // The defaults suit ReadPnm, which fills the fields in one by one. Whoever sets them keeps
  // samples at width * height * channels bytes, because At works from these three numbers alone.
  int width = 0, height = 0, channels = 3;
  std::vector<uint8_t> samples;
  // Gives the address of the pixel's first channel, with no range check. In a 301-wide RGB raster,
  // pixel (2, 1) begins at byte (1 * 301 + 2) * 3 = 909. The cast makes the whole product size_t.
  uint8_t* At(int x, int y) { return &samples[(static_cast<size_t>(y) * width + x) * channels]; }
};

// A photo-like picture: smooth colour ramps, a dark disc off centre, a bright bar; no symmetry.
Raster Photo(int width, int height) {
  Raster r{width, height, 3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = r.At(x, y);
      // At 301 x 203 the disc's centre is (100, 67) and its radius 203 / 5 = 40. Being off centre
      // both ways, it lands elsewhere after any mirroring or turning, so a wrong orientation
      // shows.
      const int dx = x - width / 3, dy = y - height / 3;
      const bool disc = dx * dx + dy * dy < (height / 5) * (height / 5);
      const bool bar = y > height * 3 / 4 && x > width / 2;
      // The disc wins over the bar where both hold. The ramp stays in a byte's range, since x is
      // below width: 255 * 300 / 301 is 254.
      p[0] = static_cast<uint8_t>(disc ? 20 : bar ? 250 : 255 * x / width);
      p[1] = static_cast<uint8_t>(disc ? 30 : bar ? 240 : 255 * y / height);
      // Blue wraps round at 256, so unlike the other two ramps it has sharp edges: along the top
      // row it climbs to 252 at x = 36 and falls to 3 at x = 37.
      p[2] = static_cast<uint8_t>(disc ? 60 : bar ? 230 : (x * 7 + y * 3) % 256);
    }
  return r;
}

// Takes rasters of one or three channels; anything but one gets the RGB header.
void WritePnm(const Raster& r, const fs::path& path) {
  std::string file = std::string(r.channels == 1 ? "P5\n" : "P6\n") + std::to_string(r.width) +
                     " " + std::to_string(r.height) + "\n255\n";
  file.append(r.samples.begin(), r.samples.end());
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before another program opens it.
  std::ofstream(path, std::ios::binary) << file;
}

// A P5 or P6 file of maximum value 255, as djpeg writes them.
Raster ReadPnm(const std::string& bytes) {
  Raster r;
  int maxval = 0, used = 0;
  char magic[3] = {};
  // `%n` stores how many characters were read and isn't counted in sscanf's result, hence 4 for
  // five outputs. `%2s` with its terminator just fills magic.
  EXPECT_EQ(std::sscanf(bytes.c_str(), "%2s %d %d %d%n", magic, &r.width, &r.height, &maxval, &used), 4);
  r.channels = std::string(magic) == "P5" ? 1 : 3;
  // Exactly one whitespace byte parts the maximum value from the samples. It is stepped over by
  // count, because a first sample of 10 or 32 would also look like whitespace.
  r.samples.assign(bytes.begin() + used + 1, bytes.end());
  EXPECT_EQ(r.samples.size(), static_cast<size_t>(r.width) * r.height * r.channels);
  return r;
}

// The picture as a viewer shows a file of EXIF orientation `orientation`: mirrored, turned.
Raster Oriented(Raster r, int orientation) {
  // Mirrors left to right when `across` is true, top to bottom otherwise. It reads from p and
  // writes to a copy, since working in place would overwrite pixels still to be read.
  auto mirror = [](Raster& p, bool across) {
    Raster out = p;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        std::memcpy(out.At(x, y), p.At(across ? p.width - 1 - x : x, across ? y : p.height - 1 - y),
                    p.channels);
    p = out;
  };
  if (orientation >= 5) {  // the transposed ones: rows become columns
    Raster out = r;
    // The number of samples stays the same, so only the sides are swapped. Until r is replaced,
    // out.At goes by the new width and r.At by the old one.
    std::swap(out.width, out.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) std::memcpy(out.At(x, y), r.At(y, x), r.channels);
    r = out;
  }
  // The mirrors follow the transposition and so work on the swapped sides. Orientation 6 is
  // transposed and then mirrored across, a quarter turn clockwise; 8 is transposed and mirrored
  // down, a quarter turn the other way; 3 takes both mirrors, a half turn; 5 is the transposition
  // alone.
  if (orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7) mirror(r, true);
  if (orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8) mirror(r, false);
  return r;
}

// A JPEG with an EXIF segment after its start of image giving `orientation`.
std::string WithOrientation(const std::string& jpeg, int orientation, bool big_endian) {
  // The braces build the string from two characters, so a zero byte is kept. Orientation 6 becomes
  // 00 06 in big-endian order and 06 00 in little-endian.
  auto u16 = [&](int v) {
    return big_endian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
  };
  // Enough for values up to 65535: the upper half is written as zero.
  auto u32 = [&](int v) { return big_endian ? u16(0) + u16(v) : u16(v) + u16(0); };
  // A minimal TIFF block of 26 bytes: an 8-byte header whose offset 8 points just past itself, a
  // directory of one entry (the orientation tag, one 16-bit value), and a zero for no further
  // directory. The value fills the first half of its 4-byte field in either byte order, so the
  // padding u16(0) comes after it.
  std::string tiff = std::string(big_endian ? "MM" : "II") + u16(42) + u32(8) + u16(1) +
                     u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
  // The length 6 is given because the literal's two zero bytes belong to the identifier and would
  // otherwise end the string.
  std::string data = std::string("Exif\0\0", 6) + tiff;
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34 here.
  const size_t length = data.size() + 2;
  std::string segment = std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + data;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// Writes a CMYK or YCCK JPEG of `inks` with libjpeg; `adobe` false leaves Adobe's marker out.
void WriteCmykJpeg(const Raster& inks, J_COLOR_SPACE space, bool adobe, const fs::path& path) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  // libjpeg's standard handler prints the message and exits the process, so the calls below return
  // no errors to check.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(inks.width);
  cinfo.image_height = static_cast<JDIMENSION>(inks.height);
  // The component count and input colour space must be set before jpeg_set_defaults, which chooses
  // its settings from the input colour space.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, space);
  // This has to follow jpeg_set_colorspace, which sets the marker flag itself for CMYK and YCCK.
  cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own. The
  // const_cast is there because JSAMPROW isn't const; the compressor only reads the row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&inks.samples[cinfo.next_scanline * inks.width * 4]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes libjpeg's buffered output to the file. libjpeg doesn't close the file, so
  // fclose comes after.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

// Pictures are made in a directory that is new for each test, then pixprint's output for a format
// under test is compared with its output for a simpler reference. Each run goes through RunTool,
// which reuses the same output files there, so runs must follow one another and their results are
// kept in memory.
class PictureFormatsTest : public ::testing::Test {
 protected:
  // Runs one of libjpeg's programs; its standard output is the result.
  std::string Jpeg(const std::string& program, std::vector<std::string> args, const fs::path& in) {
    ToolLaunch launch;
    // The program is started by its full path, without a PATH search. If it isn't there, the child
    // exits with 127 and the status check below reports it.
    launch.binary = "/usr/bin/" + program;
    launch.args = std::move(args);
    launch.stdin_path = in.string();
    const ToolRun run = RunTool(launch, dir_.path());
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
    return run.out;
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // pixprint's stream for `picture` under `args`.
  ToolRun Print(const fs::path& picture, std::vector<std::string> args = {}) {
    ToolLaunch launch;
    launch.args = std::move(args);
    // The picture goes last, after the options and their values.
    launch.args.push_back(picture.string());
    return RunTool(launch, dir_.path());
  }
  // pixprint prints `picture` exactly as it prints `reference`.
  void ExpectSameStream(const fs::path& picture, const fs::path& reference,
                        const std::vector<std::string>& args = {}) {
    const ToolRun a = Print(picture, args), b = Print(reference, args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // Two empty or nearly empty streams would be equal too; this makes sure something was printed.
    EXPECT_GT(a.out.size(), 100u);
    // Compared as a plain truth value, so a failure doesn't dump two binary streams into the test
    // log.
    EXPECT_TRUE(a.out == b.out) << picture.filename() << " and " << reference.filename()
                                << " print differently";
  }
  TempDir dir_;
};

TEST_F(PictureFormatsTest, AJpegPrintsAsTheSamplesDjpegDecodes) {
  WritePnm(Photo(301, 203), dir_.path() / "photo.ppm");
  struct Case {
    const char* name;
    std::vector<std::string> cjpeg;
  } kinds[] = {{"baseline", {"-quality", "85"}},
               {"progressive", {"-progressive"}},
               {"grey", {"-grayscale"}},
               {"4:4:4 optimised", {"-sample", "1x1", "-optimize"}},
               {"restarts", {"-restart", "2", "-dct", "int"}},
               {"RGB", {"-rgb"}}};
  // Every sink takes grey: the decoder's own grey, as djpeg -grayscale gives it.
  for (const Case& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const fs::path jpeg = Write("photo.jpg", Jpeg("cjpeg", kind.cjpeg, dir_.path() / "photo.ppm"));
    const fs::path decoded = Write("decoded.pnm", Jpeg("djpeg", {"-grayscale"}, jpeg));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-s", "large"}, {"-d", "ordered", "-p", "epson"}})
      ExpectSameStream(jpeg, decoded, args);
  }
  // CMYK and YCCK in Adobe's inverted form, as Adobe's programs write them: djpeg's PPM too.
  Raster inks{301, 203, 4, {}};
  const Raster photo = Photo(301, 203);
  for (size_t i = 0; i < photo.samples.size(); i += 3)
    inks.samples.insert(inks.samples.end(), {photo.samples[i], photo.samples[i + 1],
                                             photo.samples[i + 2], uint8_t(255 - i / 3 % 200)});
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(space == JCS_CMYK ? "CMYK" : "YCCK");
    WriteCmykJpeg(inks, space, true, dir_.path() / "cmyk.jpg");
    const fs::path decoded = Write("decoded.ppm", Jpeg("djpeg", {}, dir_.path() / "cmyk.jpg"));
    ExpectSameStream(dir_.path() / "cmyk.jpg", decoded);
  }
}

TEST_F(PictureFormatsTest, EachExifOrientationPrintsAsAViewerShowsThePicture) {
  WritePnm(Photo(300, 200), dir_.path() / "photo.ppm");
  const std::string jpeg = Jpeg("cjpeg", {}, dir_.path() / "photo.ppm");
  const Raster decoded = ReadPnm(Jpeg("djpeg", {"-grayscale"}, Write("photo.jpg", jpeg)));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    std::string oriented = WithOrientation(jpeg, orientation, orientation % 2 == 0);
    if (orientation == 8) {  // an XMP segment before EXIF's, as some cameras write
      const std::string xmp = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>";
      oriented.insert(2, std::string("\xFF\xE1\0", 3) + char(xmp.size() + 2) + xmp);
    }
    const fs::path turned = Write("turned.jpg", oriented);
    WritePnm(Oriented(decoded, orientation), dir_.path() / "shown.ppm");
    ExpectSameStream(turned, dir_.path() / "shown.ppm");
    ExpectSameStream(turned, dir_.path() / "shown.ppm", {"-s", "large", "-p", "la100"});
  }
}

TEST_F(PictureFormatsTest, AJpegShrunkToHalfOrLessIsDecodedAtLibjpegsReducedScale) {
  WritePnm(Photo(2400, 1800), dir_.path() / "big.ppm");
  const fs::path jpeg = Write("big.jpg", Jpeg("cjpeg", {}, dir_.path() / "big.ppm"));
  // Small high resolution on the LA50 places it 640 x 240: 3.75 times smaller across, so 1/2.
  ExpectSameStream(jpeg, Write("half.pgm", Jpeg("djpeg", {"-grayscale", "-scale", "1/2"}, jpeg)));
  // Medium resolution places it 320 x 240 at most: 1/4 (7.5 times across).
  ExpectSameStream(jpeg, Write("quarter.pgm", Jpeg("djpeg", {"-grayscale", "-scale", "1/4"}, jpeg)),
                   {"-r", "medium"});
  // Turned upright by its orientation, its height is what shrinks least.
  const fs::path turned = Write("turned.jpg", WithOrientation(ReadFileBytes(jpeg), 6, true));
  WritePnm(Oriented(ReadPnm(Jpeg("djpeg", {"-grayscale", "-scale", "1/4"}, jpeg)), 6),
           dir_.path() / "shown.ppm");
  ExpectSameStream(turned, dir_.path() / "shown.ppm");
  // A JPEG cut short, in its header or in its picture data, is refused with one line's cause.
  const std::string bytes = ReadFileBytes(jpeg);
  for (size_t length : {size_t{600}, bytes.size() / 2, bytes.size() - 2}) {
    const ToolRun cut = Print(Write("cut.jpg", bytes.substr(0, length)));
    EXPECT_EQ(cut.status, 1) << length;
    EXPECT_EQ(cut.err, "pixprint: " + (dir_.path() / "cut.jpg").string() +
                           ": not a valid JPEG file: the file ends too early (truncated)\n");
    EXPECT_TRUE(cut.out.empty());
  }
}

// A palette picture of `indexes` (row after row) written as PNG with libpng and as GIF with
// giflib, with the same palette.
void WritePalettePictures(int width, int height, const std::vector<uint8_t>& indexes,
                          const std::vector<png_color>& palette, const fs::path& png,
                          const fs::path& gif, bool interlaced = false, int transparent = -1) {
  std::FILE* file = std::fopen(png.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  png_init_io(w, file);
  // `interlaced` and `transparent` concern the GIF alone. The PNG is plain, with its rows written
  // top to bottom, which makes it the reference for both.
  png_set_IHDR(w, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(w, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(w, info);
  for (int y = 0; y < height; ++y) png_write_row(w, &indexes[static_cast<size_t>(y) * width]);
  png_write_end(w, nullptr);
  png_destroy_write_struct(&w, &info);
  std::fclose(file);

  int error = 0;
  // The false lets giflib overwrite an existing file, which callers that loop over cases with one
  // file name rely on.
  GifFileType* g = EGifOpenFileName(gif.c_str(), false, &error);
  ASSERT_NE(g, nullptr);
  // giflib accepts only colour maps whose size is a power of two. A palette of 200 is given 256
  // entries, the last 56 staying black and unused by the indexes.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(size);
  for (size_t i = 0; i < palette.size(); ++i)
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  // Chosen before the screen descriptor, since the version is in the header written along with it.
  // GIF89 is the version that has the graphics control extension used for transparency.
  EGifSetGifVersion(g, true);
  ASSERT_EQ(EGifPutScreenDesc(g, width, height, 8, 0, map), GIF_OK);
  // A graphics control block applies to the image that follows it, so it is written before the
  // image descriptor. The default of -1 writes none.
  if (transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    ASSERT_EQ(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
  }
  ASSERT_EQ(EGifPutImageDesc(g, 0, 0, width, height, interlaced, nullptr), GIF_OK);
  // giflib takes the lines in file order and doesn't interlace them itself. For a height of 10 the
  // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  std::vector<int> order;
  if (interlaced) {
    for (int pass = 0; pass < 4; ++pass)
      for (int y = (int[]){0, 4, 2, 1}[pass]; y < height; y += (int[]){8, 8, 4, 2}[pass])
        order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> row(indexes.begin() + static_cast<long>(y) * width,
                                  indexes.begin() + static_cast<long>(y + 1) * width);
    ASSERT_EQ(EGifPutLine(g, row.data(), width), GIF_OK);
  }
  GifFreeMapObject(map);
  // Closing writes the end of the file, so its result is checked like those of the other calls.
  ASSERT_EQ(EGifCloseFile(g, &error), GIF_OK);
}

// Despite the name the entries are coloured: red rises, green falls and blue rises slowly. Entry 1
// of 4 is (85, 213, 28). The count must be at least 2, as the step divides by count - 1.
std::vector<png_color> Greys(int count) {
  std::vector<png_color> palette;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<png_byte>(255 * i / (count - 1));
    palette.push_back({v, static_cast<png_byte>(255 - v / 2), static_cast<png_byte>(v / 3)});
  }
  return palette;
}

TEST_F(PictureFormatsTest, AGifPrintsAsAPngOfTheSameIndexes) {
  struct Case {
    const char* name;
    int width, height, colours;
    std::vector<std::string> args;
    bool interlaced;
  } cases[] = {{"high, kept", 800, 240, 4, {}, false},
               {"medium, kept", 384, 240, 16, {"-r", "medium"}, false},
               {"interlaced, fitted", 333, 250, 4, {"-s", "large"}, true},
               {"beyond the layout, dithered", 640, 480, 200, {}, false},
               {"ordered", 500, 300, 256, {"-d", "ordered", "-p", "epson"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The indexes form cells 5 pixels wide and 3 high, stepping by 1 across and 7 down. Pixel (12,
    // 7) gives 2 + 2 * 7 = 16, which is index 0 of 4 colours or 16 of 200.
    std::vector<uint8_t> indexes;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) indexes.push_back(static_cast<uint8_t>((x / 5 + y / 3 * 7) % c.colours));
    WritePalettePictures(c.width, c.height, indexes, Greys(c.colours), dir_.path() / "p.png",
                         dir_.path() / "p.gif", c.interlaced);
    ExpectSameStream(dir_.path() / "p.gif", dir_.path() / "p.png", c.args);
  }
}

TEST_F(PictureFormatsTest, AGifsTransparentColourIsPaperWhite) {
  // Index 2 is transparent: the PNG has white there.
  const int width = 500, height = 300;
  std::vector<uint8_t> indexes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indexes.push_back(static_cast<uint8_t>((x / 40 + y / 30) % 4));
  // Index 2 is a dark colour on purpose: if its transparency were ignored it would print dark, and
  // the comparison with white would fail.
  const std::vector<png_color> palette = {{0, 0, 0}, {90, 90, 90}, {20, 40, 60}, {180, 180, 180}};
  WritePalettePictures(width, height, indexes, palette, dir_.path() / "p.png", dir_.path() / "p.gif",
                       false, 2);
  std::vector<png_color> white = palette;
  white[2] = {255, 255, 255};
  WritePalettePictures(width, height, indexes, white, dir_.path() / "white.png",
                       dir_.path() / "white.gif");
  // As luminances both, so dithered the same way (a palette of four kept would differ).
  ExpectSameStream(dir_.path() / "p.gif", dir_.path() / "white.png", {"-d", "floyd-steinberg"});
  ExpectSameStream(dir_.path() / "p.gif", dir_.path() / "white.png", {"-d", "ordered"});
}

TEST_F(PictureFormatsTest, APaletteBeyondTheLayoutIsDitheredUnderAutoAndRefusedUnderNone) {
  // 256 palette entries, all used: dithered from their colours, as the same picture in grey.
  const int width = 512, height = 256;
  // Two columns for each index, so the 512 columns use all 256 entries, and the grey PNG below has
  // the same levels x / 2.
  std::vector<uint8_t> indexes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indexes.push_back(static_cast<uint8_t>(x / 2));
  std::vector<png_color> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({png_byte(i), png_byte(i), png_byte(i)});
  WritePalettePictures(width, height, indexes, palette, dir_.path() / "p.png", dir_.path() / "p.gif");
  WriteGreyPng(width, height, [](int x, int) { return x / 2; }, dir_.path() / "grey.png");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-d", "auto", "-r", "medium"}, {"-s", "large", "-p", "epson"}})
    ExpectSameStream(dir_.path() / "p.png", dir_.path() / "grey.png", args);
  for (const char* name : {"p.png", "p.gif"}) {
    const ToolRun refused = Print(dir_.path() / name, {"-d", "none"});
    EXPECT_EQ(refused.status, 1);
    // Four colours fit this layout, so 0 to 3 pass. The first index above them is 4, at x = 8 of
    // the top row.
    EXPECT_NE(refused.err.find("colour index 4 is above 3"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("-d auto"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty());
  }
}

// A 16-bit PNG of `samples` (big-endian pairs, `channels` each pixel) written with libpng.
void WritePng16(int width, int height, int channels, const std::vector<uint8_t>& samples,
                const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  png_init_io(w, file);
  png_set_IHDR(w, info, width, height, 16, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // No byte swapping is asked of libpng, because PNG stores 16-bit samples high byte first, as the
  // caller's samples already are.
  png_write_info(w, info);
  for (int y = 0; y < height; ++y)
    png_write_row(w, &samples[static_cast<size_t>(y) * width * channels * 2]);
  png_write_end(w, nullptr);
  png_destroy_write_struct(&w, &info);
  std::fclose(file);
}

TEST_F(PictureFormatsTest, A16BitPngPrintsAsA16BitPnmOfTheSameSamples) {
  // Every 16-bit value once in grey; in colour, the three channels apart.
  for (int channels : {1, 3}) {
    SCOPED_TRACE(channels == 1 ? "grey" : "colour");
    const int width = 256, height = 256;
    std::vector<uint8_t> samples;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int ch = 0; ch < channels; ++ch) {
          // 21845 is a third of 65535, which keeps the channels far apart at every pixel. The mask
          // wraps the sum: the last pixel's second channel is 65535 + 21845 = 87380, stored as
          // 21844.
          const int v = (y * 256 + x + ch * 21845) & 0xFFFF;
          samples.push_back(static_cast<uint8_t>(v >> 8));
          samples.push_back(static_cast<uint8_t>(v & 0xFF));
        }
    WritePng16(width, height, channels, samples, dir_.path() / "p.png");
    // A maximum value above 255 gives a PNM two bytes a sample, high byte first, so the very bytes
    // given to the PNG can be appended unchanged.
    std::string pnm = std::string(channels == 1 ? "P5" : "P6") + "\n256 256\n65535\n";
    pnm.append(samples.begin(), samples.end());
    const fs::path reference = Write("p.pnm", pnm);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-d", "none", "-r", "medium", "-f", "stretch"}})
      ExpectSameStream(dir_.path() / "p.png", reference, args);
  }
}

}  // namespace
}  // namespace pixspool::testing
