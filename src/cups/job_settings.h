#pragma once
// A print job's choices as the CUPS filter reads them: the queue's PPD defaults under the job's
// options, turned into the converter's settings.
#include <string>

#include "conversion/convert.h"
#include "picture/halftone.h"
#include "platform/status.h"
#include "printer_language/text_stream.h"

namespace pixspool::cups {

/// The settings of the defaults in the PPD text `ppd` (its `*PixPrinter`, `*DefaultPix...` and
/// `*DefaultPageSize` lines; empty text: pixprint's own defaults) under the job's `options` (the
/// filter's fifth argument, "name=value ..."; the paper from PageSize, PageRegion or media, Letter
/// for a size not laid out, `system_paper` when neither the PPD nor the job names one). A failure
/// naming the option and its value when one is not understood.
platform::Status JobSettings(const std::string& ppd, const std::string& options,
                             printer_language::Paper system_paper,
                             conversion::ConvertSettings& settings);

/// What a document's pages print with: the printer and the halftone.
struct PageSettings {
  printer_language::PagePrinter printer = printer_language::PagePrinter::kLa50;
  picture::Halftone halftone = picture::Halftone::kAuto;
};

/// The page settings of a job, as JobSettings reads its choices (PixPrinter, PixDither); a
/// failure as JobSettings'.
platform::Status JobPageSettings(const std::string& ppd, const std::string& options,
                                 PageSettings& settings);

/// The text settings of a job, as JobSettings reads its choices: the printer and paper, and
/// PixPitch (10, 12, 16.5 or 17 as the printer has them), PixLinesPerInch (6, 8), PixLongLines
/// (wrap, cut); `system_paper` as for JobSettings. A failure naming the option and its value
/// when one is not understood.
platform::Status JobTextSettings(const std::string& ppd, const std::string& options,
                                 printer_language::Paper system_paper,
                                 printer_language::TextSettings& settings);

}  // namespace pixspool::cups
