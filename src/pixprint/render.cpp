// Printer streams back to paper: Sixel and Epson streams decoded as they are read, a page at
// a time, and the PNG of each printed page.
#include "pixprint/render.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "pixprint/render_text.h"
#include "printer_language/epson_encoder.h"

namespace pixspool::pixprint {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kDcs8 = 0x90;  // DCS, the 8-bit device control string introducer
constexpr uint8_t kCsi8 = 0x9B;  // CSI, the 8-bit control sequence introducer
constexpr uint8_t kSt8 = 0x9C;   // ST, the 8-bit string terminator
// The longest command held while its end is awaited: an ESC L record of 65535 columns.
constexpr size_t kMaxCommandBytes = 4 + 65535;
// The size of each piece of input read.
constexpr size_t kReadPiece = 65536;

std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", byte);
  return text;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

constexpr char kTooLarge[] = "the page it describes is larger than 65535 dots a side or 67108864 dots";

}  // namespace

bool DotCanvas::Reach(int64_t x, int64_t y) {
  if (!Fits(x, y)) return false;
  width_ = std::max<int>(width_, static_cast<int>(x) + 1);
  height_ = std::max<int>(height_, static_cast<int>(y) + 1);
  return true;
}

bool DotCanvas::Fits(int64_t x, int64_t y) const {
  if (x >= kMaxPageSide || y >= kMaxPageSide) return false;
  return uint64_t(std::max<int64_t>(width_, x + 1)) * std::max<int64_t>(height_, y + 1) <= kMaxPageDots;
}

void DotCanvas::Set(int x, int y) {
  height_ = std::max(height_, y + 1);
  if (static_cast<size_t>(y) >= rows_.size()) rows_.resize(y + 1);
  auto& row = rows_[y];
  if (static_cast<size_t>(x) >= row.size()) row.resize(x + 1, 0);
  row[x] = 1;
}

DotPage DotCanvas::ToPage() const {
  DotPage page(width_, height_);
  for (size_t y = 0; y < rows_.size(); ++y)
    std::copy(rows_[y].begin(), rows_[y].end(), page.dots.begin() + y * width_);
  return page;
}

void DotCanvas::Clear() {
  width_ = height_ = 0;
  std::vector<std::vector<uint8_t>>().swap(rows_);
}

StreamDecoder::StreamDecoder(bool sixel, PageDone page_done)
    : sixel_(sixel), page_done_(std::move(page_done)) {
  held_.reserve(kReadPiece + kMaxCommandBytes);
}

bool StreamDecoder::Refuse(const std::string& why) {
  failure_ = platform::Status::Failure(why);
  return false;
}

platform::Status StreamDecoder::Feed(const uint8_t* bytes, size_t count) {
  if (failure_.Ok()) {
    // What is held is at most a command cut short by the last piece's end.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at_));
    held_offset_ += at_;
    at_ = 0;
    held_.insert(held_.end(), bytes, bytes + count);
    if (Decode(false) && held_.size() - at_ > kMaxCommandBytes)
      Refuse("a command longer than " + std::to_string(kMaxCommandBytes) + " bytes at offset " +
             std::to_string(held_offset_ + at_));
  }
  return failure_;
}

platform::Status StreamDecoder::Finish() {
  if (failure_.Ok() && Decode(true)) {
    if (!begun_)
      Refuse(sixel_ ? "not a Sixel stream: no ESC P q"
                    : "not an Epson stream as pixprint writes it: no ESC @ at offset " +
                          std::to_string(held_offset_ + at_));
    else if (pages_ == 0 || page_prints_)
      EndPage();
  }
  return failure_;
}

bool StreamDecoder::Decode(bool at_end) {
  const bool decoded = sixel_ ? DecodeSixel(at_end) : DecodeEpson(at_end);
  if (decoded && held_offset_ + at_ - page_start_ > kMaxPageStreamBytes)
    return Refuse("a page of the stream is longer than " + std::to_string(kMaxPageStreamBytes) +
                  " bytes, more than the largest page takes");
  return decoded;
}

bool StreamDecoder::EndPage() {
  if (!sixel_ && y216_ >= 3 && !canvas_.Reach(0, (y216_ + 1) / 3 - 1)) return Refuse(kTooLarge);
  if (platform::Status done = page_done_(canvas_); !done.Ok()) {
    failure_ = std::move(done);
    return false;
  }
  ++pages_;
  canvas_.Clear();
  page_prints_ = false;
  x_ = band_y_ = y216_ = 0;
  page_start_ = held_offset_ + at_;
  return true;
}

bool StreamDecoder::DecodeSixel(bool at_end) {
  const uint8_t* bytes = held_.data();
  const size_t count = held_.size();
  size_t at = at_;
  // Reads a number at `at`; false when the bytes end inside it (more may follow).
  auto number = [&](uint32_t& value) {
    value = 0;
    while (at < count && IsDigit(bytes[at]))
      value = std::min<uint32_t>(value * 10 + (bytes[at++] - '0'), 1u << 24);
    return at < count;
  };
  auto offset = [&](size_t i) { return std::to_string(held_offset_ + i); };
  while (at < count) {
    const size_t start = at;
    // A command cut short by the end of what is held: kept for the next piece, or at the very
    // end of the stream, the end of the decoding.
    auto cut_short = [&]() {
      at_ = at_end ? count : start;
      return true;
    };
    if (held_offset_ + start - page_start_ > kMaxPageStreamBytes) break;  // refused by Decode
    const uint8_t c = bytes[at];
    if (!in_graphics_) {
      if (c == kEsc && at + 1 >= count && !at_end) return cut_short();
      if (c == kDcs8 || (c == kEsc && at + 1 < count && bytes[at + 1] == 'P')) {
        at += c == kDcs8 ? 1 : 2;
        while (at < count && (IsDigit(bytes[at]) || bytes[at] == ';')) ++at;
        if (at >= count) return cut_short();
        if (bytes[at] != 'q') {
          if (!begun_)
            return Refuse("not a Sixel stream: a device control string other than Sixel graphics "
                          "at offset " + offset(start));
          continue;  // another device control string, skipped as text
        }
        ++at;
        in_graphics_ = begun_ = page_prints_ = true;
        x_ = 0;
        band_used_ = false;
        continue;
      }
      if (begun_) {
        ++at;
        if (c == kFormFeed) {
          at_ = at;
          if (!EndPage()) return false;
        }
        continue;
      }
      // Before the first graphics: blanks and set-up sequences only.
      if (IsBlank(c)) {
        ++at;
        continue;
      }
      if (c == kEsc && at + 1 >= count)
        return Refuse("not a Sixel stream: ESC at the end, before any ESC P q");
      if (c == kCsi8 || (c == kEsc && bytes[at + 1] == '[')) {
        // CSI: parameter bytes, intermediate bytes, a final byte.
        at += c == kCsi8 ? 1 : 2;
        while (at < count && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
        while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
        if (at >= count) return cut_short();
        if (bytes[at] < 0x40 || bytes[at] > 0x7E)
          return Refuse("not a Sixel stream: a control sequence cut by byte " + Hex(bytes[at]) +
                        " at offset " + offset(at));
        ++at;
        continue;
      }
      if (c == kEsc) {
        // ESC, intermediate bytes, a final byte.
        ++at;
        while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
        if (at >= count) return cut_short();
        if (bytes[at] < 0x30 || bytes[at] > 0x7E)
          return Refuse("not a Sixel stream: an escape sequence cut by byte " + Hex(bytes[at]) +
                        " at offset " + offset(at));
        ++at;
        continue;
      }
      return Refuse("not a Sixel stream: byte " + Hex(c) + " at offset " + offset(start) +
                    ", before any ESC P q");
    }
    // Inside graphics.
    if (c == kSt8 || c == kEsc) {
      if (c == kEsc && at + 1 >= count && !at_end) return cut_short();
      // ESC \ ends the graphics; any other escape ends them too and is read as text.
      at += c == kSt8 ? 1 : (at + 1 < count && bytes[at + 1] == '\\') ? 2 : 0;
      in_graphics_ = false;
      // The next graphics begin below what these printed.
      if (band_used_) band_y_ += 6;
      continue;
    }
    ++at;
    uint32_t repeat = 1;
    uint8_t code = c;
    if (c == '!') {
      if (!number(repeat)) return cut_short();
      code = bytes[at++];
    } else if (c == '"') {
      // Raster attributes: aspect numerator and denominator, then the picture's size, which the
      // page holds at least.
      uint32_t values[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        if (!number(values[i])) return cut_short();
        if (i == 3 || bytes[at] != ';') break;
        ++at;
      }
      if ((values[2] > 0 || values[3] > 0) &&
          !canvas_.Reach(std::max<int64_t>(values[2], 1) - 1, band_y_ + std::max<int64_t>(values[3], 1) - 1))
        return Refuse(kTooLarge);
      continue;
    } else if (c == '#') {
      // A colour: selected or defined; the printers have one ink.
      uint32_t ignored;
      if (!number(ignored)) return cut_short();
      while (bytes[at] == ';') {
        ++at;
        if (!number(ignored)) return cut_short();
      }
      continue;
    } else if (c == '$') {
      x_ = 0;
      continue;
    } else if (c == '-') {
      x_ = 0;
      band_y_ += 6;
      band_used_ = false;
      continue;
    }
    if (code < 63 || code > 126) continue;  // blanks and line ends inside graphics
    if (repeat == 0) repeat = 1;
    if (!canvas_.Reach(x_ + repeat - 1, band_y_ + 5)) return Refuse(kTooLarge);
    band_used_ = true;
    const int bits = code - 63;
    if (bits != 0)
      for (uint32_t i = 0; i < repeat; ++i)
        for (int b = 0; b < 6; ++b)
          if (bits & (1 << b)) canvas_.Set(static_cast<int>(x_ + i), static_cast<int>(band_y_ + b));
    x_ += repeat;
  }
  at_ = at;
  return true;
}

bool StreamDecoder::DecodeEpson(bool at_end) {
  const uint8_t* bytes = held_.data();
  const size_t count = held_.size();
  size_t at = at_;
  auto refuse = [&](const std::string& what) {
    return Refuse("not an Epson stream as pixprint writes it: " + what + " at offset " +
                  std::to_string(held_offset_ + at));
  };
  while (at < count) {
    const size_t start = at;
    auto cut_short = [&](const char* what) {
      if (at_end) return refuse(what);
      at_ = start;
      return true;
    };
    if (held_offset_ + start - page_start_ > kMaxPageStreamBytes) break;  // refused by Decode
    const uint8_t c = bytes[at];
    if (!begun_) {
      // Blanks, then ESC @ first.
      if (IsBlank(c)) {
        ++at;
        continue;
      }
      if (c == kEsc && at + 1 >= count) return cut_short("no ESC @");
      if (c != kEsc || bytes[at + 1] != '@') return refuse("no ESC @");
      begun_ = true;
      at += 2;
      continue;
    }
    if (c == '\r') {
      x_ = 0;
      ++at;
      continue;
    }
    if (c == ' ') {
      x_ += printer_language::kEpsonPicaColumns;  // a space of pica, as the stream's start sets it
      ++at;
      continue;
    }
    if (c == kFormFeed) {
      at_ = ++at;
      if (!EndPage()) return false;
      continue;
    }
    if (c != kEsc) return refuse("byte " + Hex(c));
    if (at + 1 >= count) return cut_short("ESC at the end");
    const uint8_t command = bytes[at + 1];
    if (command == '@' || command == 'P' || command == '2') {
      at += 2;  // initialise; pica; line spacing 1/6 inch
    } else if (command == '3') {
      if (at + 2 >= count) return cut_short("ESC 3 cut short");
      at += 3;  // line spacing n/216 inch, for the form length that follows
    } else if (command == 'C') {
      // The form length: ESC C n in lines, ESC C NUL n in inches.
      if (at + 2 >= count || (bytes[at + 2] == 0 && at + 3 >= count)) return cut_short("ESC C cut short");
      at += bytes[at + 2] == 0 ? 4 : 3;
    } else if (command == 'J') {
      if (at + 2 >= count) return cut_short("ESC J cut short");
      y216_ += bytes[at + 2];
      page_prints_ |= bytes[at + 2] != 0;
      at += 3;
    } else if (command == 'L') {
      if (at + 3 >= count) return cut_short("ESC L cut short");
      const size_t columns = bytes[at + 2] + 256u * bytes[at + 3];
      if (at + 4 + columns > count) return cut_short("ESC L with its pin bytes cut short");
      const int64_t top = (y216_ + 1) / 3;  // 1/72 inch rows
      if (columns > 0 && !(canvas_.Fits(x_ + columns - 1, top + 7) && canvas_.Reach(x_ + columns - 1, top)))
        return Refuse(kTooLarge);
      page_prints_ |= columns > 0;
      const uint8_t* pins = bytes + at + 4;
      for (size_t i = 0; i < columns; ++i)
        for (int pin = 0; pin < 8; ++pin)
          if (pins[i] & (0x80 >> pin)) canvas_.Set(static_cast<int>(x_ + i), static_cast<int>(top + pin));
      x_ += columns;
      at += 4 + columns;
    } else {
      return refuse("ESC " + Hex(command));
    }
  }
  at_ = at;
  return true;
}

namespace {

// The first page of the whole stream `bytes` into `page`.
platform::Status DecodeFirstPage(bool sixel, const uint8_t* bytes, size_t count, DotPage& page) {
  bool have_page = false;
  StreamDecoder decoder(sixel, [&](const DotCanvas& canvas) {
    if (!have_page) page = canvas.ToPage();
    have_page = true;
    return platform::Status();
  });
  if (platform::Status fed = decoder.Feed(bytes, count); !fed.Ok()) return fed;
  return decoder.Finish();
}

}  // namespace

platform::Status DecodeSixel(const uint8_t* bytes, size_t count, DotPage& page) {
  return DecodeFirstPage(true, bytes, count, page);
}

platform::Status DecodeEpson(const uint8_t* bytes, size_t count, DotPage& page) {
  return DecodeFirstPage(false, bytes, count, page);
}

namespace {

// A page's rows as the PNG writer takes them: row y's first `length` dots (the rest paper).
struct PageRows {
  int width = 0, height = 0;
  const void* page = nullptr;
  const uint8_t* (*row)(const void* page, int y, size_t& length) = nullptr;
};

const uint8_t* DotPageRow(const void* page, int y, size_t& length) {
  const auto* dots = static_cast<const DotPage*>(page);
  length = static_cast<size_t>(dots->width);
  return dots->dots.data() + static_cast<size_t>(y) * dots->width;
}

const uint8_t* CanvasRow(const void* page, int y, size_t& length) {
  const auto* canvas = static_cast<const DotCanvas*>(page);
  length = canvas->RowLength(y);
  return length > 0 ? canvas->Row(y) : nullptr;
}

// Plain data only: a libpng error leaves by longjmp.
struct PngWriteContext {
  printer_language::ByteSink* out = nullptr;
  int write_error = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* row = nullptr;
};

void PngWriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
  ctx->write_error = ctx->out->Write(data, length).error;
  if (ctx->write_error != 0) png_error(png, "write failed");
}
void PngFlush(png_structp) {}
void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWriteWarning(png_structp, png_const_charp) {}

bool WritePng(PngWriteContext& ctx, const PageRows& page, const conversion::DotShape& dot) {
  ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWriteWarning);
  if (ctx.png != nullptr) ctx.info = png_create_info_struct(ctx.png);
  if (ctx.png == nullptr || ctx.info == nullptr) {
    ctx.write_error = ENOMEM;
    return false;
  }
  png_structp png = ctx.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &ctx, PngWriteBytes, PngFlush);
  const uint32_t width = static_cast<uint32_t>(std::max(page.width, 1) * dot.width);
  const uint32_t height = static_cast<uint32_t>(std::max(page.height, 1) * dot.height);
  png_set_IHDR(png, ctx.info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<uint32_t>(dot.pixels_per_inch / 0.0254 + 0.5);
  png_set_pHYs(png, ctx.info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, ctx.info);
  const size_t row_bytes = (width + 7) / 8;
  ctx.row = static_cast<uint8_t*>(std::malloc(row_bytes));
  if (ctx.row == nullptr) {
    ctx.write_error = ENOMEM;
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const int dot_y = static_cast<int>(y / dot.height);
    if (y % dot.height == 0) {
      // A grey bit of 1 is white paper, 0 a dot.
      std::memset(ctx.row, 0xFF, row_bytes);
      size_t length = 0;
      const uint8_t* dots = dot_y < page.height ? page.row(page.page, dot_y, length) : nullptr;
      for (size_t dot_x = 0; dot_x < length; ++dot_x) {
        if (dots[dot_x] == 0) continue;
        for (int i = 0; i < dot.width; ++i) {
          const uint32_t px = static_cast<uint32_t>(dot_x * dot.width + i);
          ctx.row[px / 8] &= static_cast<uint8_t>(~(0x80 >> (px % 8)));
        }
      }
    }
    png_write_row(png, ctx.row);
  }
  png_write_end(png, nullptr);
  return true;
}

platform::Status WriteRowsPng(const PageRows& rows, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  PngWriteContext ctx;
  ctx.out = &out;
  const bool written = WritePng(ctx, rows, dot);
  png_destroy_write_struct(&ctx.png, &ctx.info);
  std::free(ctx.row);
  if (written) return {};
  return platform::Status::FromErrno(ctx.write_error != 0 ? ctx.write_error : EIO);
}

}  // namespace

platform::Status WritePagePng(const DotPage& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  return WriteRowsPng({page.width, page.height, &page, DotPageRow}, dot, out);
}

platform::Status WritePagePng(const DotCanvas& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out) {
  return WriteRowsPng({page.Width(), page.Height(), &page, CanvasRow}, dot, out);
}

RenderResult RenderPages(std::FILE* in, printer_language::Protocol protocol,
                         const PagePng& page_png) {
  const conversion::DotShape dot = conversion::PrinterDot(protocol);
  // Each page's PNG waits for the next page, so that its call knows whether it is the last.
  printer_language::MemorySink held;
  int number = 0;
  bool stopped = false;
  const StreamDecoder::PageDone page_done = [&](const DotCanvas& page) {
    if (number > 0 && !page_png(number, false, held.Bytes())) {
      stopped = true;
      return platform::Status::Failure("stopped");
    }
    held.Clear();
    if (platform::Status written = WritePagePng(page, dot, held); !written.Ok())
      return written.Prefixed("the page's picture: ");
    ++number;
    return platform::Status();
  };
  StreamDecoder decoder(printer_language::IsSixel(protocol), page_done);
  // A text stream goes to the text decoder instead, as its first bytes tell.
  std::unique_ptr<TextDecoder> text;
  bool first_piece = true;
  // A failure of the decoder: a refusal, or the stop a page's call asked for.
  auto ended = [&](platform::Status failure) {
    return RenderResult{stopped ? RenderEnd::kStopped : RenderEnd::kRefused, std::move(failure)};
  };
  static_assert(kReadPiece <= 65536);
  uint8_t piece[kReadPiece];
  for (;;) {
    const size_t got = std::fread(piece, 1, sizeof piece, in);
    if (first_piece && IsTextStream(printer_language::PagePrinterOf(protocol), piece, got))
      text = std::make_unique<TextDecoder>(printer_language::PagePrinterOf(protocol), page_done);
    first_piece = false;
    if (got > 0)
      if (platform::Status fed = text ? text->Feed(piece, got) : decoder.Feed(piece, got); !fed.Ok())
        return ended(std::move(fed));
    if (got < sizeof piece) break;
  }
  if (std::ferror(in)) {
    const int error = errno;
    return {RenderEnd::kReadFailed, platform::Status(error, std::strerror(error))};
  }
  if (platform::Status finished = text ? text->Finish() : decoder.Finish(); !finished.Ok())
    return ended(std::move(finished));
  if (!page_png(number, true, held.Bytes())) return {RenderEnd::kStopped, {}};
  return {};
}

std::string PageFileName(const std::string& name, int number) {
  const std::string suffix = "-" + std::to_string(number);
  const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
  const size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || slash < dot) &&
      strcasecmp(name.c_str() + dot, ".png") == 0)
    return name.substr(0, dot) + suffix + name.substr(dot);
  return name + suffix;
}

}  // namespace pixspool::pixprint
