// The PNG reader: rows read one at a time with libpng and handed to the row sink.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "picture/picture_formats.h"
#include "picture/picture_reader.h"

namespace pixspool::picture {

namespace {

// The only chunk besides the critical ones (header, palette, data, end) that a picture needs.
// Every other chunk (text, profiles, times...) is skipped unread: libpng would otherwise take
// memory for it as long as the file says it is, up to 2 GiB, before reading it.
constexpr png_byte kAncillaryChunksRead[] = {'t', 'R', 'N', 'S', '\0'};

// The chunk the bytes libpng has read so far end in: its type, how much of it is still to come,
// and the CRC of what came, so that the chunk holding the last row can be checked to its end.
struct ChunkTrack {
  enum Phase : uint8_t { kHeader, kData, kCrc } phase = kHeader;
  uint8_t header[8] = {};  // length and type
  uint8_t crc[4] = {};     // the chunk's own CRC, as it comes
  uint32_t got = 0;        // bytes of the header or the CRC come so far
  uint32_t data_left = 0;  // data bytes still to come
  uLong computed = 0;      // the CRC of the type and the data come so far

  // Follows `n` bytes read after the signature.
  void Take(const uint8_t* p, size_t n) {
    while (n > 0) {
      if (phase == kHeader) {
        const size_t m = std::min<size_t>(8 - got, n);
        std::memcpy(header + got, p, m);
        got += static_cast<uint32_t>(m), p += m, n -= m;
        if (got < 8) continue;
        data_left = uint32_t{header[0]} << 24 | header[1] << 16 | header[2] << 8 | header[3];
        computed = crc32(crc32(0, nullptr, 0), header + 4, 4);
        phase = kData;
        got = 0;
      } else if (phase == kData) {
        const size_t m = std::min<size_t>(data_left, n);
        computed = crc32(computed, p, static_cast<uInt>(m));
        data_left -= static_cast<uint32_t>(m), p += m, n -= m;
        if (data_left == 0) phase = kCrc;
      } else {
        const size_t m = std::min<size_t>(4 - got, n);
        std::memcpy(crc + got, p, m);
        got += static_cast<uint32_t>(m), p += m, n -= m;
        if (got < 4) continue;
        phase = kHeader;
        got = 0;
        last_crc_good = computed == (uLong{crc[0]} << 24 | crc[1] << 16 | crc[2] << 8 | crc[3]);
      }
    }
  }
  bool last_crc_good = true;  // the last chunk that ended had the CRC of its type and data
};

// Plain data only: a libpng error leaves by longjmp.
struct PngReadContext {
  std::FILE* file = nullptr;
  PictureRowSink* sink = nullptr;
  HeldRows* held = nullptr;      // the sink's rows in order, for an interlaced file
  PictureShape* shape = nullptr;
  platform::Status* refusal = nullptr;  // the sink's refusals; `message` otherwise
  char message[512] = {};
  int read_errno = 0;  // the system's error of a failed read, with `message`
  uint8_t* row = nullptr;  // one source row, freed by the caller
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The row being read: where it goes, and how its pixels become samples.
  uint32_t y = 0, first_x = 0, step_x = 1, columns = 0;
  int channels = 1;  // 1: indexes or grey as they are; 3: RGB; 4: RGBA
  bool index_light = false;  // indexes handed on as their colours' luminances (a transparent palette)
  uint8_t light[256] = {};   // each index's luminance over white; black past the palette
  bool interlaced = false;
  uint32_t height = 0;
  bool rows_done = false;  // the last row was read; libpng went on to what follows it
  ChunkTrack chunk;        // where the bytes read so far end
  bool sink_refused = false;  // the cause is the sink's, in `refusal`
};

[[noreturn]] void PngFail(png_structp png, const char* message) {
  auto* ctx = static_cast<PngReadContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof ctx->message, "%s", message);
  png_longjmp(png, 1);
}

void PngError(png_structp png, png_const_charp message) {
  char text[200];
  std::snprintf(text, sizeof text, "not a valid PNG file: %s", message);
  PngFail(png, text);
}
void PngWarning(png_structp, png_const_charp) {}

// Reads the rest of the chunk the last row ended in and checks its CRC; what follows it is not
// read.
void FinishLastChunk(PngReadContext& ctx) {
  if (ctx.chunk.phase == ChunkTrack::kHeader) return;  // it ended, and libpng checked it
  uint8_t buffer[4096];
  while (ctx.chunk.phase != ChunkTrack::kHeader) {
    const size_t wanted =
        ctx.chunk.phase == ChunkTrack::kData ? ctx.chunk.data_left : 4 - ctx.chunk.got;
    const size_t got = std::fread(buffer, 1, std::min(wanted, sizeof buffer), ctx.file);
    if (got == 0) {
      if (std::ferror(ctx.file)) {
        ctx.read_errno = errno;
        PngFail(ctx.png, std::strerror(ctx.read_errno));
      }
      PngFail(ctx.png, "not a valid PNG file: the file ends too early (truncated)");
    }
    ctx.chunk.Take(buffer, got);
  }
  if (!ctx.chunk.last_crc_good) PngFail(ctx.png, "not a valid PNG file: IDAT: CRC error");
}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
  // After the last row libpng would inflate the rest of the data, however long, and read on to
  // the end: the picture does not need it. The chunk the last row came in is read to its CRC.
  if (png_get_current_pass_number(png) >= 7 ||
      (!ctx->interlaced && ctx->height > 0 && png_get_current_row_number(png) >= ctx->height)) {
    FinishLastChunk(*ctx);
    ctx->rows_done = true;
    png_longjmp(png, 1);
  }
  size_t got = std::fread(data, 1, length, ctx->file);
  ctx->chunk.Take(data, got);
  if (got == length) return;
  if (std::ferror(ctx->file)) {
    ctx->read_errno = errno;
    PngFail(png, std::strerror(ctx->read_errno));
  }
  PngFail(png, "not a valid PNG file: the file ends too early (truncated)");
}

// The sink's own refusal, already in ctx.refusal.
[[noreturn]] void SinkRefused(PngReadContext& ctx) {
  ctx.sink_refused = true;
  png_longjmp(ctx.png, 1);
}

// Hands the row just read to the sink, as its samples; false when the sink refuses it.
bool HandRow(PngReadContext& ctx) {
  uint8_t* row = ctx.row;
  if (ctx.index_light) {
    for (uint32_t i = 0; i < ctx.columns; ++i) row[i] = ctx.light[row[i]];
  } else if (ctx.channels == 3) {
    for (uint32_t i = 0; i < ctx.columns; ++i) {
      const uint8_t rgba[4] = {row[3 * i], row[3 * i + 1], row[3 * i + 2], 255};
      row[i] = static_cast<uint8_t>(LuminanceOverWhite(rgba));
    }
  } else if (ctx.channels == 4) {
    for (uint32_t i = 0; i < ctx.columns; ++i)
      row[i] = static_cast<uint8_t>(LuminanceOverWhite(&row[4 * i]));
  }
  *ctx.refusal = ctx.sink->AddRow(ctx.y, ctx.first_x, ctx.step_x, ctx.columns, row);
  return ctx.refusal->Ok();
}

// The end of the read once libpng has given the last row.
bool Complete(PngReadContext& ctx) {
  if (HandRow(ctx)) *ctx.refusal = ctx.sink->Finish();
  ctx.sink_refused = !ctx.refusal->Ok();
  return !ctx.sink_refused;
}

// Reads the file into the sink. Only plain data lives in this frame and in the context, so the
// longjmp of a libpng error skips no destructor.
bool ReadPng(PngReadContext& ctx) {
  ctx.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (ctx.png != nullptr) ctx.info = png_create_info_struct(ctx.png);
  if (ctx.png == nullptr || ctx.info == nullptr) {
    std::snprintf(ctx.message, sizeof ctx.message, "out of memory");
    return false;
  }
  png_structp png = ctx.png;
  png_infop info = ctx.info;
  if (setjmp(png_jmpbuf(png))) return ctx.rows_done && !ctx.sink_refused && Complete(ctx);
  png_set_read_fn(png, &ctx, PngRead);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kAncillaryChunksRead, 1);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  // Grey without transparency: its values are the luminances.
  const bool opaque = png_get_valid(png, info, PNG_INFO_tRNS) == 0;
  const bool plain_grey = colour_type == PNG_COLOR_TYPE_GRAY && opaque;
  // Colour without transparency: read as RGB, no alpha added.
  const bool plain_rgb = colour_type == PNG_COLOR_TYPE_RGB && opaque;
  *ctx.refusal = CheckPictureSize(width, height);
  if (!ctx.refusal->Ok()) SinkRefused(ctx);
  PictureShape& shape = *ctx.shape;
  shape.width = width;
  shape.height = height;
  shape.indexed = indexed;
  shape.passes = interlaced;
  if (interlaced && !ctx.sink->TakesPasses()) ctx.sink = ctx.held;

  if (indexed) {
    png_set_packing(png);  // 1, 2 and 4-bit indexes to one byte each
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0) {
      shape.palette_size = count;
      for (int i = 0; i < count && i < 256; ++i)
        shape.palette[i] = {entries[i].red, entries[i].green, entries[i].blue, 255};
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != 0 && alpha != nullptr)
      for (int i = 0; i < alphas && i < 256; ++i) shape.palette[i].alpha = alpha[i];
    // A transparent entry is not one of the option's colours: as the GIF reader does, the
    // picture goes on as luminances over white paper, on every path alike.
    for (int i = 0; i < shape.palette_size && i < 256; ++i)
      ctx.index_light = ctx.index_light || shape.palette[i].alpha != 255;
    if (ctx.index_light) {
      for (int i = 0; i < shape.palette_size && i < 256; ++i)
        ctx.light[i] = PaletteLuminance(shape.palette[i]);
      shape.indexed = false;
    }
  } else if (plain_grey || plain_rgb) {
    png_set_expand(png);    // low-depth grey to 8 bits
    png_set_scale_16(png);  // 16-bit samples to 8, rounded as the PNM reader rounds them
  } else {
    png_set_expand(png);  // low-depth grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const int channels = indexed || plain_grey ? 1 : plain_rgb ? 3 : 4;
  ctx.channels = channels;
  ctx.interlaced = interlaced;
  ctx.height = height;
  if (row_bytes != size_t{width} * channels)
    PngFail(png, "unsupported pixel format");
  ctx.row = static_cast<uint8_t*>(std::malloc(row_bytes));
  if (ctx.row == nullptr) PngFail(png, "out of memory");
  *ctx.refusal = ctx.sink->Begin(shape);
  if (!ctx.refusal->Ok()) SinkRefused(ctx);

  // Without libpng's interlace handling an interlaced file comes as seven smaller images.
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const uint32_t columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const uint32_t rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue;
    const uint32_t first_x = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const uint32_t step_x = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
    for (uint32_t r = 0; r < rows; ++r) {
      ctx.y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
      ctx.first_x = first_x;
      ctx.step_x = step_x;
      ctx.columns = columns;
      png_read_row(png, ctx.row, nullptr);
      if (!HandRow(ctx)) SinkRefused(ctx);
    }
  }
  *ctx.refusal = ctx.sink->Finish();
  if (!ctx.refusal->Ok()) SinkRefused(ctx);
  return true;
}

}  // namespace

platform::Status ReadPngAfterSignature(std::FILE* file, PictureRowSink& sink) {
  HeldRows held(sink, 1);
  PictureShape shape;
  PngReadContext ctx;
  ctx.file = file;
  ctx.sink = &sink;
  ctx.held = &held;
  ctx.shape = &shape;
  platform::Status refusal;
  ctx.refusal = &refusal;
  const bool read = ReadPng(ctx);
  png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
  std::free(ctx.row);
  if (read || ctx.sink_refused) return refusal;
  if (ctx.read_errno != 0) return platform::Status(ctx.read_errno, ctx.message);
  return platform::Status::Failure(ctx.message);
}

}  // namespace pixspool::picture
