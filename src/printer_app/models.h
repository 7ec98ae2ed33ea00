#pragma once
// The printers the application drives: each driver's name, its make and model, the IEEE 1284
// device ID it matches, and the page printer it writes for.
#include <cstdint>

namespace pixspool::printer_app {

/// Stands in for the page encoder's printer until it is on main: dots per inch across and down.
struct ModelGrid {
  int across;
  int down;
};

/// One driver.
struct PrinterModel {
  const char* name;            // the driver's name: "la50", "la100", "epson"
  const char* description;     // shown by `drivers` and the web interface
  const char* make_and_model;  // printer-make-and-model
  const char* device_id;       // the IEEE 1284 device ID it matches
  ModelGrid grid;
};

/// The drivers' models, in the order the drivers are listed.
inline constexpr PrinterModel kModels[] = {
    {"la50", "DEC LA50 (Sixel, 144 x 72 dpi)", "DEC LA50", "MFG:DEC;MDL:LA50;CMD:SIXEL;",
     {144, 72}},
    {"la100", "DEC LA100 (Sixel, 180 x 72 dpi)", "DEC LA100", "MFG:DEC;MDL:LA100;CMD:SIXEL;",
     {180, 72}},
    {"epson", "Epson 9-pin (FX, MX; bit image, 120 x 72 dpi)", "Epson 9-pin",
     "MFG:EPSON;CMD:ESCP9;", {120, 72}},
};
inline constexpr int kModelCount = sizeof kModels / sizeof kModels[0];

/// The model of the driver called `name`; nullptr when there is none.
const PrinterModel* FindModel(const char* name);

}  // namespace pixspool::printer_app
