#pragma once
// Raster jobs for the three printers, read from the job's file: each page's rows (black_1,
// sgray_8, srgb_8, sgray_16, srgb_16 and their kin) brought to grey at the printer's dot grid,
// halftoned and written band by band through the page encoder to the printer's device.
#include <pappl/pappl.h>

#include "printer_app/job_device.h"

namespace pixspool::printer_app {

/// The raster formats PrintRaster reads.
inline constexpr const char* kRasterFormats[] = {"image/pwg-raster", "image/urf"};

/// Starts a job: the stream's start, the halftone chosen by print-quality (draft: threshold,
/// normal: ordered, high: error diffusion). The printer's driver data's `extension` is the
/// RasterSettings. False when the printer cannot be written to.
bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
/// Starts page `page`: its raster read by its header in `options` (the page's own) (bits a colour, colour space, colour order),
/// its rows clipped to the paper's printable area. False, the job's reason document-format-error
/// and its message saying so, for a raster the printers do not print (CMYK, planes).
bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
               unsigned page);
/// Takes row `y` of the page, as its header lays it out; rows outside the printable area are
/// dropped.
bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line);
/// Ends the page (also one cut short by a cancel): its last band, graphics left, form feed.
bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
             unsigned page);
/// Ends the job's stream and frees what the job held.
bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

/// PAPPL's filter for PWG and Apple raster documents from the job's file: each page read by its
/// own header and printed through the callbacks above, the streams of a document of several
/// printed one after another. A document cut short or unreadable ends the job aborted with
/// document-format-error, its page ended well; a cancel ends the page begun.
bool PrintRaster(pappl_job_t* job, pappl_device_t* device, void* data);

/// Identify-Printer: rings the printer's bell.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message);

}  // namespace pixspool::printer_app
