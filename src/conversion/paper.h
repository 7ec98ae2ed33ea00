#pragma once
// The printers' dots on paper: their true shapes, and the shape each dump mode gives one of the
// option's pixels.
#include "dump/dump.h"

namespace pixspool::conversion {

/// One printer dot as a rectangle of rendered pixels, at the render's pixels per inch: the dot's
/// true proportions.
struct DotShape {
  int width = 1;
  int height = 2;
  int pixels_per_inch = 144;
};

/// The dot of the printer a protocol is for: the LA50's 1/144 x 1/72 inch (2:1), the LA100's
/// 1/180 x 1/72 (2.5:1), the Epson's double-density 1/120 x 1/72.
DotShape PrinterDot(printer_language::Protocol protocol);

/// Paper height over paper width of one of the option's pixels in the dump `plan` makes.
double PixelAspect(const dump::DumpPlan& plan);

/// The option's columns that reach the paper in the dump `plan` makes (the large high-resolution
/// dump leaves out the last eight).
int PrintedWidth(const dump::DumpPlan& plan);

}  // namespace pixspool::conversion
