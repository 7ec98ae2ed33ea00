#pragma once
// The page header of the raster a job thread reads from its client. PAPPL 1.3.1 reads each page's
// header with libcups, but a 1-bit page it neither hands to the raster callbacks (they get its own
// idea of the page) nor reads whole (it stops at its own page's last row), and a 16-bit one it
// refuses: such a page is shown to PAPPL as 8-bit rows of its bytes, and the callbacks read it by
// the header kept here.
#include <cups/raster.h>

namespace pixspool::printer_app {

/// The header of the last raster page this thread read with cupsRasterReadHeader2, as the client
/// sent it; nullptr when it has read none.
const cups_page_header2_t* LastPageHeaderRead();

/// What PAPPL is shown of a page with `header`: a page of 1 or 16 bits a colour as 8-bit rows,
/// one a byte of the page's (its bytes a line as its width); an 8-bit page as it is.
cups_page_header2_t HeaderShownToPappl(const cups_page_header2_t& header);

}  // namespace pixspool::printer_app
