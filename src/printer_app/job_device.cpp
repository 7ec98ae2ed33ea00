// The jobs' shared pieces: the device sink and its stall reports, the settings, the halftone, the
// printable area.
#include "printer_app/job_device.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pixspool::printer_app {
namespace {

/// Hundredths of a millimetre in an inch, the unit of PAPPL's margins.
constexpr int kHundredthsMmPerInch = 2540;

/// `hundredths` of a millimetre in dots at `dpi`, to the nearest.
int Dots(int hundredths, unsigned dpi) {
  return static_cast<int>((static_cast<long>(hundredths) * dpi + kHundredthsMmPerInch / 2) /
                          kHundredthsMmPerInch);
}

/// The printer's state while a write waits: offline, as for a printer that cannot be reached.
void ReportStall(PrinterNotices& notices, int printer_id, pappl_job_t* job, bool stalled,
                 std::chrono::seconds limit) {
  if (stalled) {
    notices.Post(printer_id, job, /*offline=*/true, "The printer is taking no data.");
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The printer has taken no data for %lld seconds.",
                static_cast<long long>(limit.count()));
  } else {
    notices.Post(printer_id, job, /*offline=*/false, "Printing.");
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The printer is taking data again.");
  }
}

/// Waits for good: the thread of a job started a second time.
[[noreturn]] void WaitForGood() {
  for (;;) pause();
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
  const cups_page_header2_t& header = options.header;
  const pappl_media_col_t& media = options.media;
  const unsigned xdpi = header.HWResolution[0];
  const unsigned ydpi = header.HWResolution[1];
  const int columns = static_cast<int>(header.cupsWidth);
  const int rows = static_cast<int>(header.cupsHeight);
  PrintableArea area;
  area.left = std::min(Dots(media.left_margin, xdpi), columns);
  area.top = std::min(Dots(media.top_margin, ydpi), rows);
  const int line = static_cast<int>(static_cast<long>(LineDots(printer)) * xdpi /
                                    PrinterGrid(printer).across);
  area.width = std::clamp(columns - area.left - Dots(media.right_margin, xdpi), 0, line);
  area.height = std::max(rows - area.top - Dots(media.bottom_margin, ydpi), 0);
  return area;
}

DeviceTurn::DeviceTurn(pappl_job_t* job, const RasterSettings& settings)
    : turns_(*settings.turns),
      printer_id_(papplPrinterGetID(papplJobGetPrinter(job))),
      job_id_(papplJobGetID(job)) {
  if (turns_.Take(printer_id_, job_id_)) return;
  papplLogJob(job, PAPPL_LOGLEVEL_WARN,
              "The job was started a second time while it printed; the second start is left "
              "waiting.");
  WaitForGood();
}

bool FilterRaster(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)device;
  (void)data;
  if (papplJobGetFilename(job) == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN,
                "The job was started a second time while it streamed; the second start is left "
                "waiting.");
    WaitForGood();
  }
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Raster is printed only as it is sent, not from a file.");
  return false;
}

DeviceTurn::~DeviceTurn() { turns_.Give(printer_id_, job_id_); }

DeviceSink::DeviceSink(pappl_job_t* job, pappl_device_t* device, const RasterSettings& settings)
    : job_(job),
      device_(device),
      notices_(*settings.notices),
      printer_id_(papplPrinterGetID(papplJobGetPrinter(job))),
      watch_(settings.printer_timeout,
             [this, limit = settings.printer_timeout](bool stalled) {
               ReportStall(notices_, printer_id_, job_, stalled, limit);
             }) {
  notices_.Post(printer_id_, job_, /*offline=*/false, "");
}

DeviceSink::~DeviceSink() {
  watch_.Stop();
  notices_.Withdraw(printer_id_, job_);
}

platform::Status DeviceSink::Write(const uint8_t* bytes, size_t count) {
  watch_.WriteBegins();
  const ssize_t written = papplDeviceWrite(device_, bytes, count);
  watch_.WriteEnds();
  if (written >= 0 && static_cast<size_t>(written) == count) return {};
  // The watch is stopped first, so that no report of the stall's end comes after this one.
  watch_.Stop();
  notices_.Post(printer_id_, job_, /*offline=*/true, "The printer took no more data.");
  return platform::Status::FromErrno(EIO);
}

void DeviceSink::Flush() {
  watch_.WriteBegins();
  papplDeviceFlush(device_);
  watch_.WriteEnds();
}

}  // namespace pixspool::printer_app
