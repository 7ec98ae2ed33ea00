// The raster callbacks: a job's stream over the printer's device, each page's printable rows
// halftoned and handed to the page encoder.
#include "printer_app/raster_job.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "picture/box_average.h"
#include "picture/row_sink.h"
#include "printer_app/job_device.h"
#include "printer_app/raster_file.h"
#include "printer_language/page_stream.h"

namespace pixspool::printer_app {
namespace {

/// The page encoding: grey rows halftoned into dot rows, the dot rows into the printer's stream.
class PageWriter {
 public:
  PageWriter(printer_language::ByteSink& sink, printer_language::PagePrinter printer,
             picture::Halftone halftone)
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
  printer_language::PageStream stream_;
  picture::Halftone halftone_;
  std::optional<picture::Halftoner> halftoner_;
  uint8_t dots_[printer_language::kMaxLineDots] = {};
};

/// How a page's raster holds its dots: PWG's black_1, sgray_8, srgb_8, sgray_16, srgb_16 and
/// their kin, chunked.
struct RasterDots {
  int bits = 8;             // a colour: 1, 8 or 16 (big-endian, its high byte read)
  int colours = 1;          // 1 (grey or black) or 3 (red, green, blue)
  bool black_high = false;  // the highest value black (black_1, black_8), not white
};

/// Reads how a page with `header` holds its dots into `dots`; nullptr, or why the application
/// does not print the page (another colour space, colour order or depth).
const char* RasterDotsOf(const cups_page_header2_t& header, RasterDots& dots) {
  if (header.cupsColorOrder != CUPS_ORDER_CHUNKED) return "its colours are not chunked";
  if (header.cupsBitsPerColor != 1 && header.cupsBitsPerColor != 8 && header.cupsBitsPerColor != 16)
    return "it is not 1, 8 or 16 bits a colour";
  dots.bits = static_cast<int>(header.cupsBitsPerColor);
  switch (header.cupsColorSpace) {
    case CUPS_CSPACE_K:
      dots.colours = 1;
      dots.black_high = true;
      break;
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
      dots.colours = 1;
      dots.black_high = false;
      break;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
      if (dots.bits == 1) return "its colours are not 8 or 16 bits each";
      dots.colours = 3;
      dots.black_high = false;
      break;
    default:
      return "its colour space is not black, grey or RGB";
  }
  const unsigned pixel_bits = static_cast<unsigned>(dots.bits * dots.colours);
  const uint64_t bits = uint64_t{header.cupsWidth} * pixel_bits;
  if (header.cupsBitsPerPixel != pixel_bits ||
      header.cupsBytesPerLine < (bits + 7) / 8)
    return "its pixels do not fit its lines";
  return nullptr;
}

/// A page's raster rows at the document's resolution to grey rows at the printer's dot grid, by
/// the resampler's box averages: each printer dot the rounded average of the raster dots under it,
/// or the raster dot it lies in where the raster is coarser. Holds one row of sums.
class GridRows final : private picture::GreyRows {
 public:
  /// A page whose raster is `header`'s (its size, resolution, dots), printed in `area` (in the
  /// printer's dots from the paper's top left corner); the area's parts off the raster are left
  /// out.
  void BeginPage(const printer_language::PrintableArea& area, const cups_page_header2_t& header,
                 const RasterDots& dots, printer_language::PagePrinter printer) {
    const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
    dots_ = dots;
    const uint32_t columns = std::min<uint32_t>(header.cupsWidth, 1u << 24);
    const uint32_t rows = std::min<uint32_t>(header.cupsHeight, 1u << 24);
    const picture::BoxAxis across = picture::BoxAxis::Scaled(
        area.left, std::max(1u, header.HWResolution[0]), static_cast<uint32_t>(grid.across), columns);
    const picture::BoxAxis down = picture::BoxAxis::Scaled(
        area.top, std::max(1u, header.HWResolution[1]), static_cast<uint32_t>(grid.down), rows);
    int width = 0;
    while (width < std::min(area.width, printer_language::kMaxLineDots) &&
           across.From(width) < columns &&
           across.To(width) - across.From(0) <= picture::kMaxBoxColumns)
      ++width;
    int height = 0;
    while (height < area.height && down.From(height) < rows) ++height;
    rows_.Begin(across, width, down, height);
    columns_ = width > 0 ? across.To(width - 1) - across.From(0) : 0;
  }
  /// The printer dots across.
  int Width() const { return rows_.Width(); }
  /// Row `y` of the page's raster (rows above or below the area are passed over); writes the
  /// printer rows it completes; the result of the writes.
  platform::Status SourceRow(int y, const uint8_t* raster, PageWriter& writer) {
    if (y < 0 || !rows_.Wants(static_cast<uint32_t>(y))) return {};
    Decode(raster);
    writer_ = &writer;
    return rows_.AddRow(static_cast<uint32_t>(y), light_, columns_, nullptr, *this);
  }

 private:
  platform::Status GreyRow(const uint8_t* grey) override { return writer_->Row(grey); }
  /// The luminances (0 black, 255 white) of the row's raster dots under the printer's dots.
  void Decode(const uint8_t* raster) {
    const uint32_t first = rows_.FirstColumn();
    if (dots_.bits == 1) {
      for (uint32_t k = 0; k < columns_; ++k) {
        const uint32_t x = first + k;
        const bool set = (raster[x >> 3] >> (7 - (x & 7))) & 1;
        light_[k] = set == dots_.black_high ? 0 : 255;
      }
      return;
    }
    const size_t bytes = static_cast<size_t>(dots_.bits / 8);  // a colour's, its first the high one
    const size_t pixel_bytes = bytes * static_cast<size_t>(dots_.colours);
    const uint8_t* pixel = raster + first * pixel_bytes;
    for (uint32_t k = 0; k < columns_; ++k, pixel += pixel_bytes) {
      if (dots_.colours == 3) {
        const uint8_t rgba[4] = {pixel[0], pixel[bytes], pixel[2 * bytes], 255};
        light_[k] = static_cast<uint8_t>(picture::LuminanceOverWhite(rgba));
      } else {
        light_[k] = dots_.black_high ? static_cast<uint8_t>(255 - pixel[0]) : pixel[0];
      }
    }
  }

  RasterDots dots_;
  picture::BoxRows rows_;
  uint32_t columns_ = 0;  // the raster dots under the printer's dots, from the first
  PageWriter* writer_ = nullptr;
  uint8_t light_[picture::kMaxBoxColumns] = {};
};

/// What a job holds between the callbacks.
struct JobStream {
  JobStream(pappl_job_t* job, pappl_device_t* device, const PrinterModel& model,
            ipp_quality_t quality, const RasterSettings& settings)
      : turn(job, settings), sink(job, device, settings), writer(sink, model.printer, HalftoneFor(quality)), model(model) {}

  DeviceTurn turn;  // first: the device is the job's before a byte is written
  DeviceSink sink;
  PageWriter writer;
  GridRows rows;
  const PrinterModel& model;
  bool failed = false;
  bool stopped = false;    // the server stops: the page's further rows are left out
  unsigned page_rows = 0;  // the page's rows, by its header
  unsigned rows_seen = 0;  // the rows of it PAPPL has handed on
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

namespace {

/// StartJob's work; `second` (when given) set for the second start of a job started twice.
bool StartStream(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                 bool* second) {
  const PrinterModel* model = nullptr;
  const RasterSettings* settings = nullptr;
  if (!JobPrinter(job, model, settings)) return false;
  auto stream = std::make_unique<JobStream>(job, device, *model, options->print_quality, *settings);
  if (stream->turn.Second()) {
    if (second != nullptr) *second = true;
    return false;
  }
  if (ServerStops()) return EndedByStop(job);
  if (platform::Status error = stream->writer.BeginStream(); !error.Ok()) {
    Failed(job, *stream, error);
    return false;
  }
  papplJobSetData(job, stream.release());
  return true;
}

}  // namespace

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  return StartStream(job, options, device, nullptr);
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
               unsigned page) {
  (void)device;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  if (ServerStops()) return EndedByStop(job);
  const cups_page_header2_t& header = options->header;
  RasterDots dots;
  if (const char* why = RasterDotsOf(header, dots); why != nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to print page %u: %s.", page, why);
    papplJobSetMessage(job, "The document's raster is of a kind the printer does not print.");
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    stream->failed = true;
    return false;
  }
  stream->rows.BeginPage(AreaOf(*options, stream->model.printer), header, dots,
                         stream->model.printer);
  stream->page_rows = header.cupsHeight;
  stream->rows_seen = 0;
  if (platform::Status error = stream->writer.BeginPage(stream->rows.Width(), PaperLengthPoints(*options));
      !error.Ok())
    return Failed(job, *stream, error);
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line) {
  (void)options;
  (void)device;
  JobStream* stream = StreamOf(job);
  if (stream == nullptr || stream->failed) return false;
  // The page is ended with the rows it has so far.
  if (stream->stopped || ServerStops()) {
    stream->stopped = true;
    return true;
  }
  stream->rows_seen = std::max(stream->rows_seen, y + 1);
  if (platform::Status error = stream->rows.SourceRow(static_cast<int>(y), line, stream->writer); !error.Ok())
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
  // A document cut short mid-page (PAPPL 1.3 would call it completed): the page is ended well
  // (band, graphics left, form feed), then the job aborted, the reason saying why.
  const bool cut_short =
      stream->rows_seen < stream->page_rows && !papplJobIsCanceled(job) && !stream->stopped;
  if (platform::Status error = stream->writer.EndPage(); !error.Ok()) return Failed(job, *stream, error);
  stream->sink.Flush();
  if (stream->stopped) return EndedByStop(job);
  if (!cut_short) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document ends in the middle of a page (%u of %u rows).",
              stream->rows_seen, stream->page_rows);
  papplJobSetMessage(job, "The document ends in the middle of a page.");
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  return false;  // PAPPL aborts the job, and ends the stream through EndJob
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  (void)device;
  std::unique_ptr<JobStream> stream(StreamOf(job));
  papplJobSetData(job, nullptr);
  if (stream == nullptr) return false;
  if (!stream->failed) {
    if (platform::Status error = stream->writer.EndStream(); !error.Ok()) return Failed(job, *stream, error);
    if (platform::Status error = stream->sink.Finish(); !error.Ok()) return Failed(job, *stream, error);
  }
  return !stream->failed;
}

namespace {

/// The job aborted for its document, cut short or unreadable: the log and the job's message say
/// why, its reason document-format-error; false, for the filter to return.
bool DocumentFault(pappl_job_t* job, const char* why) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the raster document: %s.", why);
  papplJobSetMessage(job, "The document's raster cannot be read whole.");
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  return false;
}

/// The rows of the page `header` describes, from `document` to the callbacks; false when the job
/// is to end (a write failed, the document ended, the page was cut short).
bool PrintRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     RasterDocument& document, unsigned char* row, unsigned page) {
  if (!StartPage(job, options, device, page)) return false;
  const cups_page_header2_t& header = options->header;
  bool rows_ok = true;
  for (unsigned y = 0; y < header.cupsHeight && !papplJobIsCanceled(job); ++y) {
    if (!document.ReadRow(row, header.cupsBytesPerLine)) break;
    if (!WriteLine(job, options, device, y, row)) {
      rows_ok = false;
      break;
    }
  }
  // The page is ended well even when its rows stopped: band, graphics left, form feed.
  const bool page_ok = EndPage(job, options, device, page);
  return rows_ok && page_ok && !papplJobIsCanceled(job);
}

}  // namespace

bool PrintRaster(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  JobInputs inputs;
  if (!OpenJobInputs(job, static_cast<unsigned>(std::max(0, papplJobGetImpressions(job))), "raster",
                     inputs))
    return false;
  RasterDocument document(fileno(inputs.file.get()));
  pappl_pr_options_t* options = inputs.options.get();
  cups_page_header2_t header;
  if (!document.NextPage(header)) return DocumentFault(job, document.Why());
  if (const unsigned pages = header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount]; pages > 0)
    papplJobSetImpressions(job, static_cast<int>(pages));
  // The second start of a job started twice ends once the first has printed it.
  if (bool second = false; !StartStream(job, options, device, &second)) return second;
  auto row = std::make_unique<unsigned char[]>(kMaxRasterRowBytes);
  bool ok = true;
  unsigned page = 0;
  do {
    options->header = header;
    ++page;
    ok = PrintRasterPage(job, options, device, document, row.get(), page);
    if (ok) papplJobSetImpressionsCompleted(job, 1);
  } while (ok && !ServerStops() && document.NextPage(header));
  const bool ended = EndJob(job, options, device);
  if (papplJobIsCanceled(job)) return true;
  if (ok && document.Why() != nullptr) return DocumentFault(job, document.Why());
  return ok && ended;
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
