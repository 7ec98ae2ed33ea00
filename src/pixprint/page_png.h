#pragma once
// A printed page as a black-on-white PNG, every dot at its true proportions.
#include "conversion/paper.h"
#include "pixprint/dot_canvas.h"
#include "platform/status.h"
#include "printer_language/byte_sink.h"

namespace pixspool::pixprint {

/// Writes `page` to `out` as a black-on-white PNG, each dot `dot.width` x `dot.height` pixels,
/// at `dot.pixels_per_inch`. Success, or the failed write's error number and the system's text.
platform::Status WritePagePng(const DotPage& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out);
/// The same for a page being decoded.
platform::Status WritePagePng(const DotCanvas& page, const conversion::DotShape& dot,
                              printer_language::ByteSink& out);

}  // namespace pixspool::pixprint
