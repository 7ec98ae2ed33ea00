// The raster callbacks: a job's stream over the printer's device, its page area, the halftone,
// the rows handed to the page encoder, and the watch that reports a printer taking no data.
#include "printer_app/raster_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "capture/byte_sink.h"
#include "capture/page_geometry.h"
#include "capture/page_stream.h"
#include "picture/halftone.h"
#include "printer_app/models.h"
#include "printer_app/stall_watch.h"

namespace pixspool::printer_app {
namespace {

/// Hundredths of a millimetre in an inch, the unit of PAPPL's margins.
constexpr int kHundredthsMmPerInch = 2540;

/// The job's bytes to the printer's device, each write under the stall watch.
class DeviceSink final : public ByteSink {
 public:
  DeviceSink(pappl_job_t* job, pappl_device_t* device, std::chrono::seconds limit)
      : device_(device),
        watch_(limit, [job, limit](bool stalled) { ReportStall(job, stalled, limit); }) {}

  int Write(const uint8_t* bytes, size_t count) override {
    watch_.WriteBegins();
    const ssize_t written = papplDeviceWrite(device_, bytes, count);
    watch_.WriteEnds();
    return written < 0 || static_cast<size_t>(written) != count ? EIO : 0;
  }
  /// Sends what the device holds back.
  void Flush() {
    watch_.WriteBegins();
    papplDeviceFlush(device_);
    watch_.WriteEnds();
  }

 private:
  /// The printer's state while a write waits: offline, as for a printer that cannot be reached.
  static void ReportStall(pappl_job_t* job, bool stalled, std::chrono::seconds limit) {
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

  pappl_device_t* device_;
  StallWatch watch_;
};

/// The halftone print-quality asks for: draft a plain threshold (text, line art), normal the
/// ordered pattern, high error diffusion.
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

/// The page encoding: grey rows halftoned into dot rows, the dot rows into the printer's stream.
class PageWriter {
 public:
  PageWriter(ByteSink& sink, PagePrinter printer, platform::Halftone halftone)
      : stream_(sink, printer), halftone_(halftone) {}
  int BeginStream() { return stream_.BeginStream(); }
  /// A page whose rows are `width` dots, the first at the start of the printer's line.
  int BeginPage(int width) {
    halftoner_.emplace(halftone_, width);
    return stream_.BeginPage(width, 0);
  }
  int Row(const uint8_t* grey) {
    halftoner_->Row(grey, dots_);
    return stream_.AddRow(dots_);
  }
  int EndPage() { return stream_.PageOpen() ? stream_.EndPage() : 0; }
  int EndStream() { return stream_.EndStream(); }

 private:
  PageStream stream_;
  platform::Halftone halftone_;
  std::optional<platform::Halftoner> halftoner_;
  uint8_t dots_[kMaxLineDots] = {};
};

/// What a job holds between the callbacks.
struct JobStream {
  JobStream(pappl_job_t* job, pappl_device_t* device, const PrinterModel& model,
            ipp_quality_t quality, std::chrono::seconds printer_timeout)
      : sink(job, device, printer_timeout), writer(sink, model.printer, HalftoneFor(quality)), model(model) {}

  DeviceSink sink;
  PageWriter writer;
  const PrinterModel& model;
  // The page's printable area in the raster's dots: its first column and row, its size.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool failed = false;
};

JobStream* StreamOf(pappl_job_t* job) { return static_cast<JobStream*>(papplJobGetData(job)); }

/// Notes a failed write on the job; false, for the callback to return.
bool Failed(pappl_job_t* job, JobStream& stream, int error) {
  if (!stream.failed)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to write to the printer: %s",
                std::strerror(error));
  stream.failed = true;
  papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  return false;
}

/// `hundredths` of a millimetre in dots at `dpi`, to the nearest.
int Dots(int hundredths, unsigned dpi) {
  return static_cast<int>((static_cast<long>(hundredths) * dpi + kHundredthsMmPerInch / 2) /
                          kHundredthsMmPerInch);
}

}  // namespace

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const PrinterModel* model = FindModel(papplPrinterGetDriverName(printer));
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  const auto* settings = static_cast<const RasterSettings*>(driver.extension);
  if (model == nullptr || settings == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer has no driver of this application.");
    return false;
  }
  auto stream = std::make_unique<JobStream>(job, device, *model, options->print_quality,
                                            settings->printer_timeout);
  papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
  if (int error = stream->writer.BeginStream(); error != 0) {
    Failed(job, *stream, error);
    return false;
  }
  papplJobSetData(job, stream.release());
  return true;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
               unsigned page) {
  (void)device;
  (void)page;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  const cups_page_header2_t& header = options->header;
  const pappl_media_col_t& media = options->media;
  const unsigned xdpi = header.HWResolution[0];
  const unsigned ydpi = header.HWResolution[1];
  const int columns = static_cast<int>(header.cupsWidth);
  const int rows = static_cast<int>(header.cupsHeight);
  stream->left = std::min(Dots(media.left_margin, xdpi), columns);
  stream->top = std::min(Dots(media.top_margin, ydpi), rows);
  const int right = Dots(media.right_margin, xdpi);
  const int bottom = Dots(media.bottom_margin, ydpi);
  stream->width = std::clamp(columns - stream->left - right, 0, LineDots(stream->model.printer));
  stream->height = std::max(rows - stream->top - bottom, 0);
  if (int error = stream->writer.BeginPage(stream->width); error != 0)
    return Failed(job, *stream, error);
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line) {
  (void)options;
  (void)device;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  const int row = static_cast<int>(y) - stream->top;
  if (row < 0 || row >= stream->height) return true;
  if (int error = stream->writer.Row(line + stream->left); error != 0)
    return Failed(job, *stream, error);
  return true;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
             unsigned page) {
  (void)options;
  (void)device;
  (void)page;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  if (int error = stream->writer.EndPage(); error != 0) return Failed(job, *stream, error);
  stream->sink.Flush();
  return true;
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  (void)device;
  std::unique_ptr<JobStream> stream(StreamOf(job));
  papplJobSetData(job, nullptr);
  if (stream == nullptr) return false;
  if (!stream->failed) {
    if (int error = stream->writer.EndStream(); error != 0) return Failed(job, *stream, error);
    stream->sink.Flush();
  }
  return !stream->failed;
}

void Identify(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message) {
  (void)actions;
  (void)message;
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;
  // BEL: the printer sounds its bell.
  papplDeviceWrite(device, "\a", 1);
  papplDeviceFlush(device);
  papplPrinterCloseDevice(printer);
}

}  // namespace pixspool::printer_app
