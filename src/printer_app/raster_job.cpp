// The raster callbacks: a job's stream over the printer's device, each page's printable rows
// halftoned and handed to the page encoder.
#include "printer_app/raster_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "capture/page_stream.h"
#include "printer_app/job_device.h"

namespace pixspool::printer_app {
namespace {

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
  PrintableArea area;  // the page's, in the raster's dots
  bool failed = false;
};

JobStream* StreamOf(pappl_job_t* job) { return static_cast<JobStream*>(papplJobGetData(job)); }

/// Notes a failed write on the job; false, for the callback to return.
bool Failed(pappl_job_t* job, JobStream& stream, int error) {
  if (!stream.failed)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to write to the printer: %s",
                std::strerror(error));
  stream.failed = true;
  return false;
}

}  // namespace

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  const PrinterModel* model = nullptr;
  const RasterSettings* settings = nullptr;
  if (!JobPrinter(job, model, settings)) return false;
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
  stream->area = AreaOf(*options, stream->model.printer);
  if (int error = stream->writer.BeginPage(stream->area.width); error != 0)
    return Failed(job, *stream, error);
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line) {
  (void)options;
  (void)device;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  const int row = static_cast<int>(y) - stream->area.top;
  if (row < 0 || row >= stream->area.height) return true;
  if (int error = stream->writer.Row(line + stream->area.left); error != 0)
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
