#pragma once
// The printers the application drives: each driver's name, its make and model, the IEEE 1284
// device ID it matches, and the page printer it writes for.
#include "printer_language/page_geometry.h"

namespace pixspool::printer_app {

/// One driver.
struct PrinterModel {
  printer_language::PagePrinter printer;  // its dot grid, line and stream
  const char* description;                // shown by `drivers` and the web interface
  const char* make_and_model;             // printer-make-and-model
  const char* device_id;                  // the IEEE 1284 device ID it matches
  /// The driver's name: its printer's.
  constexpr const char* name() const { return printer_language::PrinterName(printer); }
};

/// The drivers' models, in the order the drivers are listed.
inline constexpr PrinterModel kModels[] = {
    {printer_language::PagePrinter::kLa50, "DEC LA50 (Sixel, 144 x 72 dpi)", "DEC LA50",
     "MFG:DEC;MDL:LA50;CMD:SIXEL;"},
    {printer_language::PagePrinter::kLa100, "DEC LA100 (Sixel, 180 x 72 dpi)", "DEC LA100",
     "MFG:DEC;MDL:LA100;CMD:SIXEL;"},
    {printer_language::PagePrinter::kEpson, "Epson 9-pin (FX, MX; bit image, 120 x 72 dpi)",
     "Epson 9-pin", "MFG:EPSON;CMD:ESCP9;"},
};
inline constexpr int kModelCount = sizeof kModels / sizeof kModels[0];

/// The model of the driver called `name`; nullptr when there is none.
const PrinterModel* FindModel(const char* name);

}  // namespace pixspool::printer_app
