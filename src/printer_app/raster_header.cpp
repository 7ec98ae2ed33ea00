// libcups's cupsRasterReadHeader2, which PAPPL reads raster pages' headers with, stood in for by
// one that calls it, keeps what it read for the thread and hands PAPPL what it is to see: the
// program defines the symbol, so the dynamic linker binds PAPPL's calls here, and the call goes on
// to libcups's own.
#include "printer_app/raster_header.h"

#include <dlfcn.h>

namespace pixspool::printer_app {
namespace {

using ReadHeader = unsigned (*)(cups_raster_t*, cups_page_header2_t*);

/// The page header each thread read last: one job's pages are read on one thread, and its
/// callbacks run on that thread between the header's read and the next.
thread_local cups_page_header2_t last_header;
thread_local bool header_read = false;

}  // namespace

const cups_page_header2_t* LastPageHeaderRead() { return header_read ? &last_header : nullptr; }

cups_page_header2_t HeaderShownToPappl(const cups_page_header2_t& header) {
  cups_page_header2_t shown = header;
  if (header.cupsBitsPerColor == 1 || header.cupsBitsPerColor == 16) {
    // libcups reads the rows by its own copy of the header: a row is still cupsBytesPerLine.
    shown.cupsBitsPerColor = 8;
    shown.cupsBitsPerPixel = 8;
    shown.cupsWidth = header.cupsBytesPerLine;
  }
  return shown;
}

}  // namespace pixspool::printer_app

extern "C" unsigned cupsRasterReadHeader2(cups_raster_t* raster, cups_page_header2_t* header) {
  using pixspool::printer_app::ReadHeader;
  static const auto libcups_read =
      reinterpret_cast<ReadHeader>(dlsym(RTLD_NEXT, "cupsRasterReadHeader2"));
  if (libcups_read == nullptr) return 0;
  const unsigned read = libcups_read(raster, header);
  pixspool::printer_app::header_read = read != 0;
  if (read == 0) return 0;
  pixspool::printer_app::last_header = *header;
  *header = pixspool::printer_app::HeaderShownToPappl(*header);
  return read;
}
