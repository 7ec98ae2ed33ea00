#pragma once
// Pictures (JPEG, PNG, GIF) and printer-ready streams as jobs: a picture read row by row with the
// project's readers, fitted to the printable area at the printer's dot grid with its proportions
// kept, halftoned, and written band by band through the page encoder.
#include <pappl/pappl.h>

namespace pixspool::printer_app {

/// The printer-ready stream format each printer also takes: its own Sixel or Epson stream
/// (as pixprint writes it), sent to the printer unchanged.
inline constexpr const char* kPrinterStreamFormat = "application/vnd.pixspool.printer-stream";

/// The picture formats PrintPicture reads, each a filter of the system's to kPrinterStreamFormat.
inline constexpr const char* kPictureFormats[] = {"image/jpeg", "image/png", "image/gif"};

/// PAPPL's filter for kPictureFormats to kPrinterStreamFormat: the job's picture fitted
/// whole (print-scaling fill: covering) to the printable area, halftoned by print-quality, once
/// for each copy; a cancel ends the page begun. False when the picture is refused or the printer
/// cannot be written to.
bool PrintPicture(pappl_job_t* job, pappl_device_t* device, void* data);

/// PAPPL's print-file callback for kPrinterStreamFormat: the file's bytes to the printer.
bool PrintStream(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace pixspool::printer_app
