// The jobs' shared pieces: the device sink and its stall reports, the settings, the halftone, the
// printable area.
#include "printer_app/job_device.h"

#include <cerrno>

namespace pixspool::printer_app {
namespace {

/// The printer's state while a write waits: offline, as for a printer that cannot be reached.
void ReportStall(pappl_job_t* job, bool stalled, std::chrono::seconds limit) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  if (stalled) {
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
    papplJobSetMessage(job, "The printer is taking no data.");
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The printer has taken no data for %lld seconds.",
                static_cast<long long>(limit.count()));
  } else {
    papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
    papplJobSetMessage(job, "Printing.");
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The printer is taking data again.");
  }
}

}  // namespace

bool JobPrinter(pappl_job_t* job, const PrinterModel*& model, const RasterSettings*& settings) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  model = FindModel(papplPrinterGetDriverName(printer));
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  settings = static_cast<const RasterSettings*>(driver.extension);
  if (model != nullptr && settings != nullptr) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer has no driver of this application.");
  return false;
}

platform::Halftone HalftoneFor(ipp_quality_t quality) {
  switch (quality) {
    case IPP_QUALITY_DRAFT:
      return platform::Halftone::kThreshold;
    case IPP_QUALITY_HIGH:
      return platform::Halftone::kFloydSteinberg;
    case IPP_QUALITY_NORMAL:
      break;
  }
  return platform::Halftone::kOrdered;
}

PrintableArea AreaOf(const pappl_pr_options_t& options, PagePrinter printer) {
  return PrintableAreaOf(printer,
                         PaperSizeOfMedia(options.media.size_width, options.media.size_length));
}

int PaperLengthPoints(const pappl_pr_options_t& options) {
  // media-size is in hundredths of a millimetre; 2540 of them an inch.
  return static_cast<int>((int64_t{options.media.size_length} * 72 + 1270) / 2540);
}

DeviceSink::DeviceSink(pappl_job_t* job, pappl_device_t* device, std::chrono::seconds limit)
    : job_(job),
      device_(device),
      watch_(limit, [job, limit](bool stalled) { ReportStall(job, stalled, limit); }) {}

platform::Status DeviceSink::Write(const uint8_t* bytes, size_t count) {
  watch_.WriteBegins();
  const ssize_t written = papplDeviceWrite(device_, bytes, count);
  watch_.WriteEnds();
  if (written >= 0 && static_cast<size_t>(written) == count) return {};
  papplPrinterSetReasons(papplJobGetPrinter(job_), PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  return platform::Status::FromErrno(EIO);
}

void DeviceSink::Flush() {
  watch_.WriteBegins();
  papplDeviceFlush(device_);
  watch_.WriteEnds();
}

}  // namespace pixspool::printer_app
