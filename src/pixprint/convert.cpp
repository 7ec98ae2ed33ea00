// A picture file to a printer stream through the dump engine, fed from memory, never pausing.
#include "pixprint/convert.h"

#include <cstring>
#include <memory>

#include "capture/page_rows.h"
#include "capture/plane_source.h"
#include "picture/page_fit.h"
#include "pixprint/paper.h"

namespace pixspool::pixprint {

// Converts a picture file to printer output along two routes. ConvertPicture reads the whole file
// into a Picture, with the load options derived here from the dump plan, and then runs the dump
// engine over it. ConvertPage builds no Picture: rows flow from the reader through PageFit into
// the page stream as they are read. Both report whether the picture was refused or the output
// could not be written.
platform::PictureLoad PictureLoadFor(const ConvertSettings& settings) {
  platform::PictureLoad load;
  load.layout = settings.plan.high_resolution ? platform::Layout::kHigh : platform::Layout::kMedium;
  load.dither = settings.dither;
  load.fit = settings.fit;
  load.pixel_aspect = PixelAspect(settings.plan);
  load.printed_width = PrintedWidth(settings.plan);
  return load;
}

DumpOutcome PrintPicture(const platform::Picture& picture, const DumpPlan& plan, ByteSink& out) {
  BitmapPlaneSource planes(picture);
  NeverStop never_stop;
  return WriteDump(plan, planes, out, never_stop);
}

ConvertResult ConvertPicture(std::FILE* in, const ConvertSettings& settings, ByteSink& out) {
  ConvertResult result;
  auto picture = std::make_unique<platform::Picture>();
  // A refused picture returns before the dump starts, so nothing has been written to out.
  if (platform::Status read = platform::ReadPicture(in, PictureLoadFor(settings), *picture);
      !read.Ok()) {
    result.end = ConvertEnd::kPictureRefused;
    result.status = read;
    return result;
  }
  const DumpOutcome outcome = PrintPicture(*picture, settings.plan, out);
  if (outcome.end == DumpEnd::kWriteFailed) {
    result.end = ConvertEnd::kWriteFailed;
    result.status = outcome.status;
  }
  return result;
}

platform::Halftone PageHalftone(platform::Dither dither) {
  switch (dither) {
    case platform::Dither::kNone:
      return platform::Halftone::kThreshold;
    case platform::Dither::kOrdered:
      return platform::Halftone::kOrdered;
    case platform::Dither::kAuto:
    case platform::Dither::kFloydSteinberg:
      // Automatic dithering on a page means Floyd-Steinberg.
      break;
  }
  return platform::Halftone::kFloydSteinberg;
}

ConvertResult ConvertPage(std::FILE* in, const ConvertSettings& settings, PageStream& pages) {
  const PagePrinter printer = PagePrinterOf(settings.plan.protocol);
  const PrintableArea area = PrintableAreaOf(printer, settings.paper);
  const DotGrid grid = PrinterGrid(printer);
  // The cast comes before the division, since whole-number division would turn 180 across by 360
  // down into 0 instead of 0.5.
  const platform::PageFrame frame{area.width, area.height, double(grid.across) / grid.down};
  PageRowsToStream rows(pages, PaperSizeOf(settings.paper).height_points);
  auto fit = std::make_unique<platform::PageFit>(frame, settings.fit, PageHalftone(settings.dither),
                                                 settings.plan.negative, rows);
  ConvertResult result;
  const platform::Status read = platform::ReadPictureRows(in, *fit);
  // A read that fails midway can leave a page open, so it is ended here even then, unless writing
  // itself has failed.
  if (pages.PageOpen() && !rows.write_failed()) {
    const platform::Status ended = pages.EndPage();
    // After a failed read, that earlier failure is the one reported, not this one.
    if (read.Ok() && !ended.Ok()) {
      result.end = ConvertEnd::kWriteFailed;
      result.status = ended;
      return result;
    }
  }
  if (!read.Ok()) {
    // A sink's failure comes back as the reader's own, so only the row writer can tell a failed
    // write from a refused picture.
    result.end = rows.write_failed() ? ConvertEnd::kWriteFailed : ConvertEnd::kPictureRefused;
    result.status = read;
  }
  return result;
}

}  // namespace pixspool::pixprint
