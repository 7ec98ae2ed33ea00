#pragma once
// A print job's choices as the CUPS filter reads them: the queue's PPD defaults under the job's
// options, turned into the converter's settings.
#include <string>

#include "pixprint/convert.h"
#include "platform/status.h"

namespace pixspool::cups {

/// The settings of the defaults in the PPD text `ppd` (its `*PixPrinter`, `*DefaultPix...` and
/// `*DefaultPageSize` lines; empty text: pixprint's own defaults) under the job's `options` (the
/// filter's fifth argument, "name=value ..."; the paper from PageSize, PageRegion or media, Letter
/// for a size not laid out, `system_paper` when neither the PPD nor the job names one). A failure
/// naming the option and its value when one is not understood.
platform::Status JobSettings(const std::string& ppd, const std::string& options, Paper system_paper,
                             pixprint::ConvertSettings& settings);

}  // namespace pixspool::cups
