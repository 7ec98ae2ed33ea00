// The printers' dot shapes and each dump mode's pixel shape on paper.
#include "conversion/paper.h"

namespace pixspool::conversion {

namespace {

// All three printers advance the paper 1/72 inch per dot row (a Sixel row of six dots, or the
// Epson's six needles with ESC J 18/216 inch); across, the LA50 prints 144 dots an inch, the
// LA100 180 and the Epson in double density 120.
constexpr double kRowsPerInch = 72;
double ColumnsPerInch(printer_language::Protocol protocol) {
  switch (protocol) {
    case printer_language::Protocol::kSixelLa50: return 144;
    case printer_language::Protocol::kSixelLa100: return 180;
    case printer_language::Protocol::kEpsonCorrected:
    case printer_language::Protocol::kEpsonUncorrected: return 120;
  }
  return 144;
}

// Printed columns per line code: the Sixel encoder widens LA100 lines by 5/4 (every fourth
// code twice), the corrected Epson encoder prints five columns for every six codes.
double ColumnsPerCode(printer_language::Protocol protocol) {
  switch (protocol) {
    case printer_language::Protocol::kSixelLa100: return 5.0 / 4;
    case printer_language::Protocol::kEpsonCorrected: return 5.0 / 6;
    default: return 1;
  }
}

}  // namespace

DotShape PrinterDot(printer_language::Protocol protocol) {
  switch (protocol) {
    case printer_language::Protocol::kSixelLa50: return {1, 2, 144};
    case printer_language::Protocol::kSixelLa100: return {2, 5, 360};
    case printer_language::Protocol::kEpsonCorrected:
    case printer_language::Protocol::kEpsonUncorrected: return {3, 5, 360};
  }
  return {};
}

double PixelAspect(const dump::DumpPlan& plan) {
  const double code_width = ColumnsPerCode(plan.protocol) / ColumnsPerInch(plan.protocol);
  const double row_height = 1 / kRowsPerInch;
  if (plan.small_size) {
    // Dot for dot: a pixel is one row tall and one code wide (two at medium resolution).
    return row_height / ((plan.high_resolution ? 1 : 2) * code_width);
  }
  // Turned: the pixel's width runs down the paper, one row (two at medium resolution); its
  // height across, four codes.
  return 4 * code_width / ((plan.high_resolution ? 1 : 2) * row_height);
}

int PrintedWidth(const dump::DumpPlan& plan) {
  if (!plan.high_resolution) return 384;
  return plan.small_size ? 800 : 792;  // the large dump's 33 bands of 24 pixels
}

}  // namespace pixspool::conversion
