// The GIF reader (giflib): the first frame on the logical screen, a row at a time; its palette
// indexes as they are, or, with a transparent colour or a frame smaller than the screen, its
// colours' luminances with the transparent colour and the uncovered screen as paper white.
#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/picture_formats.h"
#include "picture/picture_reader.h"

namespace pixspool::picture {

namespace {

constexpr char kTruncated[] = "not a valid GIF file: the file ends too early (truncated)";

// Where giflib takes its bytes from: the bytes the recognition read, then the file.
struct GifInput {
  // Both pointers are borrowed, so the file and the prefix bytes must stay valid until giflib's
  // handle is closed.
  std::FILE* file = nullptr;
  const uint8_t* prefix = nullptr;
  size_t prefix_size = 0, given = 0;
  int read_errno = 0;  // the system's error of a failed read
};

// Serves the prefix bytes first and fills the remainder from the file, so one request may span
// both: with 6 prefix bytes left and 10 wanted, 6 are copied and 4 read. A short count tells
// giflib that the read failed.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  size_t n = 0;
  const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
  while (n < wanted && in->given < in->prefix_size) out[n++] = in->prefix[in->given++];
  n += std::fread(out + n, 1, wanted - n, in->file);
  // errno is kept at once, since later library calls may overwrite it before GifFailure turns it
  // into a status.
  if (n < wanted && std::ferror(in->file)) in->read_errno = errno;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

// The failure of giflib's error `code`.
platform::Status GifFailure(int code, const GifInput& in) {
  // The system's error goes first: giflib knows only that a read came up short, which alone would
  // be reported as a truncated file.
  if (in.read_errno != 0) return platform::Status(in.read_errno, std::strerror(in.read_errno));
  if (code == D_GIF_ERR_READ_FAILED) return platform::Status::Failure(kTruncated);
  const char* text = GifErrorString(code);
  return platform::Status::Failure(std::string("not a valid GIF file: ") +
                         (text != nullptr ? text : "unknown error"));
}

// The first row of each interlaced pass and the rows between a pass's rows.
constexpr uint32_t kPassStart[] = {0, 4, 2, 1};
constexpr uint32_t kPassStep[] = {8, 8, 4, 2};

}  // namespace

platform::Status ReadGifAfterStart(std::FILE* file, const uint8_t* start, size_t start_size,
                         PictureRowSink& sink) {
  GifInput in;
  in.file = file;
  in.prefix = start;
  in.prefix_size = start_size;
  int code = 0;
  // `in` is declared before the handle and so outlives it; giflib passes its address back to
  // GifRead as UserData.
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&in, GifRead, &code));
  if (gif == nullptr)
    return GifFailure(code, in);
  // The records before the first frame: its graphic control extension gives the transparency.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
      return GifFailure(gif->Error, in);
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record == TERMINATE_RECORD_TYPE)
      return platform::Status::Failure("not a valid GIF file: no picture in it");
    if (record != EXTENSION_RECORD_TYPE) continue;
    int function = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &function, &block) == GIF_ERROR)
      return GifFailure(gif->Error, in);
    if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      // block[0] is the block's length and its data follows. A later control block before the
      // frame replaces an earlier one's transparency, also when it names no transparent colour.
      GraphicsControlBlock control;
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
    }
    // The extension's remaining sub-blocks must be read up to the null one, or the next record
    // type would be looked for in the middle of them.
    while (block != nullptr)
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
        return GifFailure(gif->Error, in);
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
    return GifFailure(gif->Error, in);
  const GifImageDesc frame = gif->Image;
  // The frame's own colour table takes precedence over the screen's; both belong to the giflib
  // handle.
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr)
    return platform::Status::Failure("not a valid GIF file: no colour table");
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
    return platform::Status::Failure("the picture has no pixels");
  const uint32_t frame_width = static_cast<uint32_t>(frame.Width);
  const uint32_t frame_height = static_cast<uint32_t>(frame.Height);
  if (platform::Status size = CheckPictureSize(frame_width, frame_height); !size.Ok()) return size;
  // A screen of no size is the first frame's.
  uint32_t width = gif->SWidth > 0 ? static_cast<uint32_t>(gif->SWidth) : frame_width;
  uint32_t height = gif->SHeight > 0 ? static_cast<uint32_t>(gif->SHeight) : frame_height;
  // If just one side of the screen is missing, both come from the frame: a 0 x 50 screen with a 20
  // x 10 frame gives 20 x 10.
  if (gif->SWidth <= 0 || gif->SHeight <= 0) width = frame_width, height = frame_height;
  if (platform::Status size = CheckPictureSize(width, height); !size.Ok()) return size;
  const uint32_t left = static_cast<uint32_t>(frame.Left), top = static_cast<uint32_t>(frame.Top);
  const bool covers = left == 0 && top == 0 && frame_width == width && frame_height == height;

  PictureShape shape;
  shape.width = width;
  shape.height = height;
  // Indexes can go on only if each pixel of the screen has an opaque palette colour; otherwise the
  // sink gets luminances.
  shape.indexed = transparent == NO_TRANSPARENT_COLOR && covers;
  shape.passes = frame.Interlace || !covers;
  const int colours = std::min(map->ColorCount, 256);
  shape.palette_size = colours;
  for (int i = 0; i < colours; ++i)
    shape.palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  if (transparent >= 0 && transparent < 256) {
    shape.palette[transparent].alpha = 0;
    if (transparent >= colours) shape.palette[transparent] = {255, 255, 255, 0};
  }
  // A pixel byte may be beyond the palette, so all 256 values have an entry; those past it become
  // black, except the transparent one.
  uint8_t light[256];
  for (int i = 0; i < 256; ++i)
    light[i] = i < colours || i == transparent ? PaletteLuminance(shape.palette[i]) : 0;

  HeldRows held(sink, 1);
  PictureRowSink& to = shape.passes && !sink.TakesPasses() ? held : sink;
  if (platform::Status begun = to.Begin(shape); !begun.Ok()) return begun;
  std::vector<GifPixelType> line(frame_width);
  // The test on `left` keeps the unsigned subtraction from wrapping. A 20-pixel frame at left 90
  // on a 100-pixel screen shows 10 pixels.
  const uint32_t shown = left < width ? std::min(frame_width, width - left) : 0;
  uint32_t pass = 0, next_y = 0;
  for (uint32_t r = 0; r < frame_height; ++r) {
    // Lines are decoded in file order, so even a row that falls outside the screen has to be read
    // before it is skipped.
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
      return GifFailure(gif->Error, in);
    uint32_t y = r;
    // Ten rows come as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The inner loop may pass over
    // an empty pass: three rows come as 0, 2, 1, with nothing starting at row 4.
    if (frame.Interlace) {
      while (next_y >= frame_height && pass < 3) next_y = kPassStart[++pass];
      y = next_y;
      next_y += kPassStep[pass];
    }
    if (top + y >= height || shown == 0) continue;
    if (!shape.indexed)
      for (uint32_t i = 0; i < shown; ++i) line[i] = light[line[i]];
    if (platform::Status added = to.AddRow(top + y, left, 1, shown, line.data()); !added.Ok())
      return added;
  }
  return to.Finish();
}

}  // namespace pixspool::picture
