// CUPS raster pages to the page stream: checks, the cut to the printable area, halftoning, bands.
#include "cups/raster_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace pixspool::cups {
namespace {

// The printer in the words of a message.
const char* PrinterInWords(printer_language::PagePrinter printer) {
  switch (printer) {
    case printer_language::PagePrinter::kLa50:
      return "the LA50";
    case printer_language::PagePrinter::kLa100:
      return "the LA100";
    case printer_language::PagePrinter::kEpson:
      // The Epson shares the return below the switch, which also serves a value that matches no
      // case, so a result is always returned.
      break;
  }
  return "an Epson 9-pin printer";
}

// One raster line, and the grey and dot rows made from it.
struct LineBuffers {
  uint8_t line[kMaxRasterWidth];
  uint8_t grey[kMaxRasterWidth];
  uint8_t dots[kMaxRasterWidth];
  // The width of 0 is a placeholder: PrintRasterPages restarts the halftoner with the real width
  // before the first row of each page.
  explicit LineBuffers(picture::Halftone halftone) : halftoner(halftone, 0) {}
  picture::Halftoner halftoner;
};

// What the page's header says of its lines; "" when the printer can print them, else the cause.
std::string PageRefusal(const cups_page_header2_t& header, printer_language::PagePrinter printer,
                        int number) {
  const std::string page = "page " + std::to_string(number) + ": ";
  const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
  // The header's colour space is any 32-bit number a file holds, not always one the enumeration names.
  uint32_t space = 0;
  std::memcpy(&space, &header.cupsColorSpace, sizeof space);
  const bool grey_space = space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW || space == CUPS_CSPACE_K;
  if (!grey_space || header.cupsNumColors > 1)
    return page + "colour space " + std::to_string(space) + " is not grey (W, SW or K)";
  if ((header.cupsBitsPerColor != 1 && header.cupsBitsPerColor != 8) ||
      header.cupsBitsPerPixel != header.cupsBitsPerColor)
    return page + std::to_string(header.cupsBitsPerPixel) + " bits a pixel; 1 or 8 are printed";
  if (header.HWResolution[0] != unsigned(grid.across) || header.HWResolution[1] != unsigned(grid.down))
    return page + std::to_string(header.HWResolution[0]) + " x " + std::to_string(header.HWResolution[1]) +
           " dpi; " + PrinterInWords(printer) + " prints " + std::to_string(grid.across) + " x " +
           std::to_string(grid.down);
  if (header.cupsWidth == 0 || header.cupsHeight == 0) return page + "no pixels";
  if (header.cupsWidth > kMaxRasterWidth)
    return page + std::to_string(header.cupsWidth) + " pixels wide; at most " + std::to_string(kMaxRasterWidth);
  if (header.cupsHeight > kMaxRasterHeight)
    return page + std::to_string(header.cupsHeight) + " lines long; at most " + std::to_string(kMaxRasterHeight);
  // Bounding the paper sides here also keeps them within an int for the casts in PrintRasterPages,
  // and keeps the products with the dot grid small.
  if (header.PageSize[0] > kMaxPaperPoints || header.PageSize[1] > kMaxPaperPoints)
    return page + "paper of " + std::to_string(header.PageSize[0]) + " x " + std::to_string(header.PageSize[1]) +
           " points; at most " + std::to_string(kMaxPaperPoints) + " a side";
  // The sum is done in 64 bits so that it cannot wrap. A 1-bit line of 1001 pixels needs (1001 +
  // 7) / 8 = 126 bytes; an 8-bit line of 16384 needs 16384, exactly the size of the line buffer.
  // Since cupsBytesPerLine is the count later read into that buffer, this match is what bounds the
  // read.
  if (header.cupsBytesPerLine != (uint64_t{header.cupsWidth} * header.cupsBitsPerPixel + 7) / 8)
    return page + "its bytes a line do not match its width";
  return "";
}

}  // namespace

RasterResult PrintRasterPages(cups_raster_t* raster, printer_language::PagePrinter printer,
                              picture::Halftone halftone, printer_language::PageStream& pages,
                              RasterObserver& observer) {
  RasterResult result;
  auto buffers = std::make_unique<LineBuffers>(halftone);
  const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
  auto failed = [&](platform::Status error) {
    result.end = RasterEnd::kWriteFailed;
    result.status = std::move(error);
    return result;
  };
  cups_page_header2_t header;
  // The stop is asked about first, so that once it is requested no further header is read.
  while (!observer.StopRequested() && cupsRasterReadHeader2(raster, &header)) {
    const int number = result.pages + 1;
    if (std::string refusal = PageRefusal(header, printer, number); !refusal.empty()) {
      // The refusal comes before BeginPage, so there is no open page to end, and result.pages
      // still counts the pages before this one.
      result.end = RasterEnd::kRefused;
      result.status = platform::Status::Failure(refusal);
      return result;
    }
    // A raster of the whole paper is cut to the printable area; a smaller one is that area.
    const printer_language::PaperSize paper{"", static_cast<int>(header.PageSize[0]),
                                            static_cast<int>(header.PageSize[1])};
    const printer_language::PrintableArea area = printer_language::PrintableAreaOf(printer, paper);
    const uint32_t whole_width = header.PageSize[0] * unsigned(grid.across) / 72;
    const uint32_t whole_height = header.PageSize[1] * unsigned(grid.down) / 72;
    // Each axis is judged by itself, and one pixel short still counts as the whole paper, which
    // allows for rounding. At 144 dots an inch, 612 points make 612 * 144 / 72 = 1224 pixels, so a
    // raster 1223 wide is cut and one 1222 wide starts at its own left edge.
    const uint32_t left = header.cupsWidth + 1 >= whole_width ? uint32_t(area.left) : 0;
    const uint32_t top = header.cupsHeight + 1 >= whole_height ? uint32_t(area.top) : 0;
    // The inner min keeps the unsigned subtraction from wrapping when the margin exceeds the
    // raster; the width is then 0. The outer one limits what remains to the printable area.
    const int width = static_cast<int>(std::min<uint32_t>(area.width, header.cupsWidth - std::min(left, header.cupsWidth)));
    const int height = static_cast<int>(std::min<uint32_t>(area.height, header.cupsHeight - std::min(top, header.cupsHeight)));
    const bool white_is_one = header.cupsColorSpace != CUPS_CSPACE_K;
    buffers->halftoner.Restart(width);
    if (platform::Status error = pages.BeginPage(width, 0, static_cast<int>(header.PageSize[1])); !error.Ok()) return failed(std::move(error));
    // Every line of the raster is read, even those outside the printable area, because the next
    // page's header follows the last line in the stream.
    for (uint32_t y = 0; y < header.cupsHeight; ++y) {
      const int64_t row = int64_t{y} - top;  // the printed row, or outside the area
      // Within the area a stop is honoured only at row 0 or where a band starts, so a band under
      // way is completed first. Outside it no band is being filled, and each line may stop.
      if ((row <= 0 || row >= height || pages.AtBandStart()) && observer.StopRequested()) {
        if (platform::Status error = pages.EndPage(); !error.Ok()) return failed(std::move(error));
        result.end = RasterEnd::kStopped;
        return result;
      }
      if (cupsRasterReadPixels(raster, buffers->line, header.cupsBytesPerLine) != header.cupsBytesPerLine) {
        if (platform::Status error = pages.EndPage(); !error.Ok()) return failed(std::move(error));
        // A cancelled job can also cut its raster short, so a short read counts as a refusal only
        // when no stop was requested.
        result.end = observer.StopRequested() ? RasterEnd::kStopped : RasterEnd::kRefused;
        result.status = platform::Status::Failure("page " + std::to_string(number) + ": the raster ends after " +
                                                  std::to_string(y) + " of its " +
                                                  std::to_string(header.cupsHeight) + " lines");
        return result;
      }
      if (row < 0 || row >= height) continue;
      platform::Status written;
      if (header.cupsBitsPerColor == 8) {
        const uint8_t* grey = buffers->line + left;
        if (!white_is_one) {
          // In K, 0 is white and 255 is black, the reverse of W and SW; inverting gives the
          // halftoner one sense of grey, so a K value of 0 becomes 255.
          for (int x = 0; x < width; ++x) buffers->grey[x] = static_cast<uint8_t>(255 - grey[x]);
          grey = buffers->grey;
        }
        buffers->halftoner.Row(grey, buffers->dots);
        written = pages.AddRow(buffers->dots);
      } else {
        // One-bit pixels are already dots and skip the halftoner. The left margin is passed as a
        // pixel offset because it need not fall on a byte boundary.
        written = pages.AddPackedRow(buffers->line, !white_is_one, static_cast<int>(left));
      }
      if (!written.Ok()) return failed(std::move(written));
    }
    if (platform::Status error = pages.EndPage(); !error.Ok()) return failed(std::move(error));
    result.pages = number;
    observer.PageDone(number);
  }
  // This catches a stop first seen between pages, including one an observer raises from PageDone
  // after the last page.
  if (observer.StopRequested()) result.end = RasterEnd::kStopped;
  return result;
}

RasterFile::RasterFile(int fd) : fd_(fd) {
  // libcups keeps `this` as the context of its reads, so the object must stay at its address while
  // the raster is open. Opening already calls Read for the sync word, so the fields Read uses must
  // be set by now.
  raster_ = cupsRasterOpenIO(Read, this, CUPS_RASTER_READ);
}

RasterFile::~RasterFile() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

ssize_t RasterFile::Read(void* context, unsigned char* bytes, size_t count) {
  auto* self = static_cast<RasterFile*>(context);
  if (self->at_ == self->end_) {
    ssize_t got;
    // A signal that interrupts the read is not an end of the raster, so the read is tried again.
    do got = read(self->fd_, self->buffer_, sizeof self->buffer_);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return got;
    self->at_ = 0;
    self->end_ = static_cast<size_t>(got);
  }
  // A call may return less than it was asked for: with 100 bytes left in the buffer and 1224
  // wanted, it gives 100, and the next call refills.
  const size_t n = std::min(count, self->end_ - self->at_);
  std::memcpy(bytes, self->buffer_ + self->at_, n);
  self->at_ += n;
  return static_cast<ssize_t>(n);
}

}  // namespace pixspool::cups
