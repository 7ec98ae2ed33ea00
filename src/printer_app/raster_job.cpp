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
  platform::Status BeginStream() { return stream_.BeginStream(); }
  /// A page whose rows are `width` dots, the first at the start of the printer's line, on paper
  /// `paper_length_points` long.
  platform::Status BeginPage(int width, int paper_length_points) {
    halftoner_.emplace(halftone_, width);
    return stream_.BeginPage(width, 0, paper_length_points);
  }
  platform::Status Row(const uint8_t* grey) {
    halftoner_->Row(grey, dots_);
    return stream_.AddRow(dots_);
  }
  platform::Status EndPage() { return stream_.PageOpen() ? stream_.EndPage() : platform::Status(); }
  platform::Status EndStream() { return stream_.EndStream(); }

 private:
  PageStream stream_;
  platform::Halftone halftone_;
  std::optional<platform::Halftoner> halftoner_;
  uint8_t dots_[kMaxLineDots] = {};
};

/// A page's raster rows at the document's resolution to grey rows at the printer's dot grid:
/// each printer dot the average of the raster dots under it, or the raster dot it lies in where
/// the raster is coarser. Holds one row of sums.
class GridRows {
 public:
  /// A page whose printable `area` is in raster dots at `across` x `down` per inch.
  void BeginPage(const PrintableArea& area, unsigned across, unsigned down, PagePrinter printer) {
    const DotGrid grid = PrinterGrid(printer);
    source_across_ = std::max(1u, across);
    source_down_ = std::max(1u, down);
    grid_across_ = static_cast<unsigned>(grid.across);
    grid_down_ = static_cast<unsigned>(grid.down);
    width_ = std::min<int>(LineDots(printer), Scale(area.width, grid_across_, source_across_));
    height_ = Scale(area.height, grid_down_, source_down_);
    for (int c = 0; c < width_; ++c) {
      from_[c] = std::min(Source(c, source_across_, grid_across_), area.width - 1);
      to_[c] = std::clamp(Source(c + 1, source_across_, grid_across_), from_[c] + 1, area.width);
    }
    source_row_ = 0;
    row_ = 0;
    rows_in_sum_ = 0;
    std::fill(sums_, sums_ + width_, 0u);
  }
  /// The printer dots across.
  int Width() const { return width_; }
  /// The page's next raster row (from the printable area's first column); writes the printer
  /// rows it completes; the result of the writes.
  platform::Status SourceRow(const uint8_t* raster, PageWriter& writer) {
    const int s = source_row_++;
    for (int c = 0; c < width_; ++c) {
      unsigned sum = 0;
      for (int x = from_[c]; x < to_[c]; ++x) sum += raster[x];
      across_[c] = static_cast<uint8_t>(sum / static_cast<unsigned>(to_[c] - from_[c]));
      sums_[c] += across_[c];
    }
    ++rows_in_sum_;
    while (row_ < height_) {
      const int from = Source(row_, source_down_, grid_down_);
      const int to = std::max(Source(row_ + 1, source_down_, grid_down_), from + 1);
      if (to > s + 1) break;  // the printer row takes raster rows still to come
      for (int c = 0; c < width_; ++c) grey_[c] = static_cast<uint8_t>(sums_[c] / rows_in_sum_);
      if (platform::Status written = writer.Row(grey_); !written.Ok()) return written;
      ++row_;
      // Where the raster is coarser, the next printer row lies in this same raster row.
      const bool again = Source(row_, source_down_, grid_down_) <= s;
      for (int c = 0; c < width_; ++c) sums_[c] = again ? across_[c] : 0;
      rows_in_sum_ = again ? 1 : 0;
    }
    return {};
  }

 private:
  /// `count` raster dots at `from` per inch in dots at `to` per inch, to the nearest.
  static int Scale(int count, unsigned to, unsigned from) {
    return static_cast<int>((static_cast<long>(count) * to + from / 2) / from);
  }
  /// The first raster dot under printer dot `dot`.
  static int Source(int dot, unsigned source, unsigned grid) {
    return static_cast<int>(static_cast<long>(dot) * source / grid);
  }

  unsigned source_across_ = 1, source_down_ = 1, grid_across_ = 1, grid_down_ = 1;
  int width_ = 0, height_ = 0;
  int source_row_ = 0;  // raster rows taken on this page
  int row_ = 0;         // printer rows written
  unsigned rows_in_sum_ = 0;
  int from_[kMaxLineDots] = {};  // the raster columns [from, to) under each printer dot
  int to_[kMaxLineDots] = {};
  unsigned sums_[kMaxLineDots] = {};
  uint8_t across_[kMaxLineDots] = {};
  uint8_t grey_[kMaxLineDots] = {};
};

/// What a job holds between the callbacks.
struct JobStream {
  JobStream(pappl_job_t* job, pappl_device_t* device, const PrinterModel& model,
            ipp_quality_t quality, std::chrono::seconds printer_timeout)
      : sink(job, device, printer_timeout), writer(sink, model.printer, HalftoneFor(quality)), model(model) {}

  DeviceSink sink;
  PageWriter writer;
  GridRows rows;
  const PrinterModel& model;
  PrintableArea area;  // the page's, in the raster's dots
  bool failed = false;
};

JobStream* StreamOf(pappl_job_t* job) { return static_cast<JobStream*>(papplJobGetData(job)); }

/// Notes a failed write on the job; false, for the callback to return.
bool Failed(pappl_job_t* job, JobStream& stream, const platform::Status& failure) {
  if (!stream.failed)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to write to the printer: %s",
                failure.cause.c_str());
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
  if (platform::Status error = stream->writer.BeginStream(); !error.Ok()) {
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
  stream->rows.BeginPage(stream->area, options->header.HWResolution[0],
                         options->header.HWResolution[1], stream->model.printer);
  if (platform::Status error = stream->writer.BeginPage(stream->rows.Width(), PaperLengthPoints(*options)); !error.Ok())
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
  if (platform::Status error = stream->rows.SourceRow(line + stream->area.left, stream->writer); !error.Ok())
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
  if (platform::Status error = stream->writer.EndPage(); !error.Ok()) return Failed(job, *stream, error);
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
    if (platform::Status error = stream->writer.EndStream(); !error.Ok()) return Failed(job, *stream, error);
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
