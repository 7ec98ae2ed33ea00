#pragma once
// The bytes that set a printer's form length (the distance from one top of form to the next) for
// a paper length, so that a stack of pages stays in step whatever the printer was set to.
#include <cstdint>

#include "printer_language/byte_sink.h"
#include "printer_language/page_geometry.h"

namespace pixspool::printer_language {

/// The bytes of one form-length setting.
struct FormLengthBytes {
  uint8_t bytes[8] = {};
  int size = 0;
};

/// The bytes that set `printer`'s form length for page `page` (0 the stream's first) of a stack
/// of papers `length_points` long (1/72 inch; clamped to what the printer can set). Written at
/// that page's top of form, outside graphics, with the printer at its power-on line spacing of
/// 1/6 inch, which they leave as it was. A length the printer cannot set exactly alternates
/// between the nearest settable ones, so each page's top stays within half a step of its place.
/// DEC: DECSLPP CSI Pn t; Epson: ESC 3 k, ESC C n, ESC 2.
FormLengthBytes FormLengthFor(PagePrinter printer, int length_points, int64_t page = 0);
/// The form length FormLengthFor sets for that page, in 1/216 inch.
int FormLength216(PagePrinter printer, int length_points, int64_t page = 0);
/// Writes FormLengthFor's bytes to `sink` in one write; the write's result.
platform::Status WriteFormLength(ByteSink& sink, PagePrinter printer, int length_points,
                                 int64_t page = 0);

}  // namespace pixspool::printer_language
