// The JPEG reader (libjpeg): the picture decoded a row at a time, to grey where the decoder can
// (CMYK and YCCK as colour, then luminances), at a reduced scale where its fit shrinks it to half
// or less, its EXIF orientation applied, libjpeg's memory held to a limit.
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// libjpeg's headers need size_t and FILE declared before them.
#include <jerror.h>
#include <jpeglib.h>

#include "picture/picture_formats.h"
#include "picture/picture_reader.h"

namespace pixspool::picture {

namespace {

// A progressive file may have any number of scans, each one a pass over the whole picture; real
// encoders write a dozen or so.
constexpr int kMaxScans = 500;
// The memory libjpeg may take. A progressive picture holds its coefficients whole (two bytes a
// sample): up to about 20 million pixels of 4:2:0 colour, 10 million of 4:4:4, 30 million of grey;
// a larger one is refused before its scans are read.
constexpr long kMaxJpegMemory = 64L << 20;
constexpr size_t kInputBufferSize = 64 * 1024;
constexpr char kTruncated[] = "not a valid JPEG file: the file ends too early (truncated)";
// The libjpeg scale denominators tried, largest first: 1/8, 1/4, 1/2 of the picture's size.
constexpr unsigned kScaleDenominators[] = {8, 4, 2};

// Plain data only: a libjpeg error leaves by longjmp.
struct JpegReadContext {
  jpeg_error_mgr errors;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  std::FILE* file = nullptr;
  const uint8_t* prefix = nullptr;  // the bytes the format's recognition read
  size_t prefix_size = 0;
  bool prefix_given = false;
  JOCTET buffer[kInputBufferSize];
  PictureRowSink* sink = nullptr;
  HeldRows* held = nullptr;      // the sink's rows turned, for an orientation other than 1
  PictureShape* shape = nullptr;
  platform::Status* refusal = nullptr;  // the sink's refusals; `message` otherwise
  char message[JMSG_LENGTH_MAX + 64] = {};
  int read_errno = 0;  // the system's error of a failed read, with `message`
  uint8_t* row = nullptr;  // one decoded row, freed by the caller
  bool sink_refused = false;  // the cause is the sink's, in `refusal`
};

JpegReadContext& ContextOf(j_common_ptr cinfo) {
  return *static_cast<JpegReadContext*>(cinfo->client_data);
}

[[noreturn]] void JpegFail(JpegReadContext& ctx, const char* message) {
  std::snprintf(ctx.message, sizeof ctx.message, "%s", message);
  std::longjmp(ctx.jump, 1);
}

void JpegErrorExit(j_common_ptr cinfo) {
  JpegReadContext& ctx = ContextOf(cinfo);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE || cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
    JpegFail(ctx, "the JPEG picture needs more memory than a picture may take");
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  std::snprintf(ctx.message, sizeof ctx.message, "not a valid JPEG file: %s", text);
  std::longjmp(ctx.jump, 1);
}
// The sink's own refusal, already in ctx.refusal (or the size limits').
[[noreturn]] void SinkRefused(JpegReadContext& ctx) {
  ctx.sink_refused = true;
  std::longjmp(ctx.jump, 1);
}

// Warnings (corrupt data libjpeg gets over) are not errors, as for djpeg; but picture data that
// ends at a marker before the picture does is a picture cut short, as a file that ends is.
void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) JpegFail(ContextOf(cinfo), kTruncated);
}

void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans)
    JpegFail(ContextOf(cinfo), "not a valid JPEG file: more than 500 scans");
}

void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr cinfo) {
  JpegReadContext& ctx = ContextOf(reinterpret_cast<j_common_ptr>(cinfo));
  size_t got = 0;
  if (!ctx.prefix_given) {
    ctx.prefix_given = true;
    std::memcpy(ctx.buffer, ctx.prefix, ctx.prefix_size);
    got = ctx.prefix_size;
  }
  got += std::fread(ctx.buffer + got, 1, sizeof ctx.buffer - got, ctx.file);
  if (got == 0) {
    // A picture cut short is refused, as a cut PNG or PNM is (djpeg would print its rest grey).
    if (std::ferror(ctx.file)) {
      ctx.read_errno = errno;
      JpegFail(ctx, std::strerror(ctx.read_errno));
    }
    JpegFail(ctx, kTruncated);
  }
  cinfo->src->next_input_byte = ctx.buffer;
  cinfo->src->bytes_in_buffer = got;
  return TRUE;
}
void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& src = *cinfo->src;
  while (count > static_cast<long>(src.bytes_in_buffer)) {
    count -= static_cast<long>(src.bytes_in_buffer);
    SourceFill(cinfo);
  }
  src.next_input_byte += count;
  src.bytes_in_buffer -= static_cast<size_t>(count);
}
void SourceTerm(j_decompress_ptr) {}

uint32_t Read16(const uint8_t* p, bool big) { return big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
uint32_t Read32(const uint8_t* p, bool big) {
  return big ? Read16(p, true) << 16 | Read16(p + 2, true) : Read16(p + 2, false) << 16 | Read16(p, false);
}

// The orientation (1 to 8) an EXIF segment's first directory gives; 1 when it gives none.
int ExifOrientation(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const uint8_t* tiff = data + 6;
  const size_t length = size - 6;
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
  if (Read16(tiff + 2, big) != 42) return 1;
  const uint32_t directory = Read32(tiff + 4, big);
  if (directory > length || length - directory < 2) return 1;
  const uint32_t entries = Read16(tiff + directory, big);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = directory + 2 + size_t{12} * i;
    if (at + 12 > length) break;
    const uint8_t* entry = tiff + at;
    // The orientation tag: one SHORT, held in the entry itself.
    if (Read16(entry, big) != 0x0112) continue;
    if (Read16(entry + 2, big) != 3 || Read32(entry + 4, big) != 1) return 1;
    const uint32_t value = Read16(entry + 8, big);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// The sample (0-255) of the ink value of a CMYK pixel's channel and black, as paper shows it.
// Adobe's form holds inverted inks (255: none), which is what djpeg prints from.
inline uint8_t CmykToRgb(int channel, int black, bool inverted) {
  if (!inverted) {
    channel = 255 - channel;
    black = 255 - black;
  }
  return static_cast<uint8_t>((channel * black + 127) / 255);
}

// Reads the file into the sink. Only plain data lives in this frame and in the context, so the
// longjmp of a libjpeg error skips no destructor.
bool ReadJpeg(JpegReadContext& ctx, jpeg_decompress_struct& cinfo) {
  if (setjmp(ctx.jump)) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.client_data = &ctx;
  cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  ctx.source.init_source = SourceInit;
  ctx.source.fill_input_buffer = SourceFill;
  ctx.source.skip_input_data = SourceSkip;
  ctx.source.resync_to_restart = jpeg_resync_to_restart;
  ctx.source.term_source = SourceTerm;
  ctx.source.bytes_in_buffer = 0;
  ctx.source.next_input_byte = nullptr;
  cinfo.src = &ctx.source;
  ctx.progress.progress_monitor = JpegProgress;
  cinfo.progress = &ctx.progress;
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
    JpegFail(ctx, "not a valid JPEG file: no picture in it");
  *ctx.refusal = CheckPictureSize(cinfo.image_width, cinfo.image_height);
  if (!ctx.refusal->Ok()) SinkRefused(ctx);
  int orientation = 1;
  // The first APP1 segment that is EXIF's (another may come first, such as XMP's).
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      orientation = ExifOrientation(m->data, m->data_length);
      break;
    }
  if (orientation != 1) {
    ctx.held->Orient(orientation);
    ctx.sink = ctx.held;
  }

  // As `djpeg -scale 1/N`: the largest reduction the fit leaves room for.
  const double shrink = ctx.sink->Shrink(cinfo.image_width, cinfo.image_height);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  for (unsigned denominator : kScaleDenominators)
    if (shrink >= denominator) {
      cinfo.scale_denom = denominator;
      break;
    }
  // Every sink takes luminances: the decoder gives them itself where it can (no chroma
  // upsampling, no colour conversion), as `djpeg -grayscale` does.
  if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB ||
      cinfo.jpeg_color_space == JCS_GRAYSCALE)
    cinfo.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  if (!(components == 1 || (components == 3 && cinfo.out_color_space == JCS_RGB) ||
        (components == 4 && cmyk)))
    JpegFail(ctx, "not a valid JPEG file: an unsupported colour space");
  const bool inverted = cinfo.saw_Adobe_marker != 0;

  PictureShape& shape = *ctx.shape;
  shape.width = cinfo.output_width;
  shape.height = cinfo.output_height;
  shape.indexed = false;
  ctx.row = static_cast<uint8_t*>(std::malloc(size_t{cinfo.output_width} * components));
  if (ctx.row == nullptr) JpegFail(ctx, "out of memory");
  *ctx.refusal = ctx.sink->Begin(shape);
  if (!ctx.refusal->Ok()) SinkRefused(ctx);
  const uint32_t width = cinfo.output_width;
  uint8_t* row = ctx.row;
  while (cinfo.output_scanline < cinfo.output_height) {
    const uint32_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) JpegFail(ctx, "not a valid JPEG file");
    if (components == 3) {
      for (uint32_t i = 0; i < width; ++i) {
        const uint8_t rgba[4] = {row[3 * i], row[3 * i + 1], row[3 * i + 2], 255};
        row[i] = static_cast<uint8_t>(LuminanceOverWhite(rgba));
      }
    } else if (components == 4) {
      for (uint32_t i = 0; i < width; ++i) {
        const uint8_t* p = &row[4 * i];
        const uint8_t rgba[4] = {CmykToRgb(p[0], p[3], inverted), CmykToRgb(p[1], p[3], inverted),
                                 CmykToRgb(p[2], p[3], inverted), 255};
        row[i] = static_cast<uint8_t>(LuminanceOverWhite(rgba));
      }
    }
    *ctx.refusal = ctx.sink->AddRow(y, 0, 1, width, row);
    if (!ctx.refusal->Ok()) SinkRefused(ctx);
  }
  // What follows the picture's last row is not needed: no jpeg_finish_decompress.
  *ctx.refusal = ctx.sink->Finish();
  if (!ctx.refusal->Ok()) SinkRefused(ctx);
  return true;
}

}  // namespace

platform::Status ReadJpegAfterStart(std::FILE* file, const uint8_t* start, size_t start_size,
                          PictureRowSink& sink) {
  HeldRows held(sink, 1);
  PictureShape shape;
  auto ctx = std::make_unique<JpegReadContext>();
  ctx->file = file;
  ctx->prefix = start;
  ctx->prefix_size = start_size;
  ctx->sink = &sink;
  ctx->held = &held;
  ctx->shape = &shape;
  platform::Status refusal;
  ctx->refusal = &refusal;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&ctx->errors);
  ctx->errors.error_exit = JpegErrorExit;
  ctx->errors.emit_message = JpegMessage;
  cinfo.client_data = ctx.get();
  const bool read = ReadJpeg(*ctx, cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(ctx->row);
  if (read || ctx->sink_refused) return refusal;
  if (ctx->read_errno != 0) return platform::Status(ctx->read_errno, ctx->message);
  return platform::Status::Failure(ctx->message);
}

}  // namespace pixspool::picture
