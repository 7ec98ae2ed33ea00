#pragma once
// CUPS raster pages (1-bit and 8-bit grey, as CUPS's rasterisers write them) to the page stream:
// each page cut to the printer's printable area, grey halftoned row by row, bands written as
// they fill, a stop honoured between bands.
#include <cups/raster.h>

#include <cstdint>
#include <string>

#include "picture/halftone.h"
#include "printer_language/page_stream.h"

namespace pixspool::cups {

/// The widest raster line a page may have, in pixels (a fixed line buffer holds one).
inline constexpr uint32_t kMaxRasterWidth = 16384;
/// The most lines a page may have: 100 inches at the printers' 72 rows an inch (a banner).
inline constexpr uint32_t kMaxRasterHeight = 7200;
/// The largest paper side a page's header may give, in points: 100 inches.
inline constexpr uint32_t kMaxPaperPoints = 7200;

/// Asked between bands whether to stop (a cancelled job), told each page done.
class RasterObserver {
 public:
  virtual ~RasterObserver() = default;
  /// True ends the page at the band written last, and the job.
  virtual bool StopRequested() = 0;
  /// Page `number` (from 1) is written whole.
  virtual void PageDone(int number) = 0;
};

enum class RasterEnd : uint8_t {
  kDone,         // every page written
  kStopped,      // a stop was asked for: the page ended at a band boundary
  kRefused,      // a page the printer cannot print (its cause in `status`); pages before it written
  kWriteFailed,  // a write failed (its error number and cause in `status`)
};

struct RasterResult {
  RasterEnd end = RasterEnd::kDone;
  int pages = 0;            // pages written whole
  platform::Status status;  // kRefused, kWriteFailed: the failure
};

/// Reads the pages of `raster` and writes each to `pages` (whose BeginStream and EndStream are
/// the caller's), for `printer`, grey halftoned by `halftone`. A page must be 1-bit or 8-bit grey
/// (W, SW or K colour space) at the printer's own dot grid; a full page is cut to the printable
/// area, a raster of the printable area alone is taken as it is. A raster cut short ends the
/// page where it stops. Holds one raster line and one band.
RasterResult PrintRasterPages(cups_raster_t* raster, printer_language::PagePrinter printer,
                              picture::Halftone halftone, printer_language::PageStream& pages,
                              RasterObserver& observer);

/// A raster stream read from a file descriptor through a fixed 64 KiB buffer, so that reading
/// its lines does not take a system call each (libcups reads a line at a time).
class RasterFile {
 public:
  /// Opens the raster on `fd` (not closed); Raster() is null when libcups refuses it.
  explicit RasterFile(int fd);
  ~RasterFile();
  RasterFile(const RasterFile&) = delete;
  RasterFile& operator=(const RasterFile&) = delete;
  cups_raster_t* Raster() const { return raster_; }

 private:
  static ssize_t Read(void* context, unsigned char* bytes, size_t count);
  int fd_;
  cups_raster_t* raster_ = nullptr;
  size_t at_ = 0, end_ = 0;
  unsigned char buffer_[65536];
};

}  // namespace pixspool::cups
