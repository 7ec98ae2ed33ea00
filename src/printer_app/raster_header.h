#pragma once
// The page header of the raster a job thread reads from its client: PAPPL 1.3.1 reads each page's
// header with libcups but hands the raster callbacks its own in place of a page of fewer than 8
// bits a colour, whose rows it passes on as they are.
#include <cups/raster.h>

namespace pixspool::printer_app {

/// The header of the last raster page this thread read with cupsRasterReadHeader2; nullptr when
/// it has read none.
const cups_page_header2_t* LastPageHeaderRead();

}  // namespace pixspool::printer_app
