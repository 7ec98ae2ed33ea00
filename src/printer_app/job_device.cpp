// The jobs' shared pieces: the device sink and its stall reports, the settings, the halftone, the
// printable area.
#include "printer_app/job_device.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "printer_app/device_socket.h"
#include "printer_app/library_definition.h"
#include "printer_app/stop_signal.h"

namespace pixspool::printer_app {
namespace {

/// How long a cancelled job waits for a printer that takes no data before it is cut loose.
constexpr std::chrono::seconds kCancelGrace{2};

/// While the server stops: how long a printer that takes nothing is waited for, and how long
/// any printer is waited for to take the end of the page (the server ends within ten seconds).
constexpr std::chrono::seconds kStopIdleGrace{1};
constexpr std::chrono::seconds kStopGrace{8};

/// What a printer that a job lost says, until a job reaches it again.
constexpr char kConnectionFailed[] = "The connection to the printer failed during the last job.";
constexpr char kClosedEarly[] = "The printer closed the connection before it took the job.";

/// How often the end of a job looks at what the printer has still to take.
constexpr int kDrainPollMs = 50;

/// The bytes the device has written since it was opened.
size_t DeviceBytesWritten(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

/// The job has lost its printer, for `why` (a sentence): offline, saying why, until a job
/// reaches it again.
void ReportLost(pappl_job_t* job, const char* why) {
  papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  NoteLost(job, why);
}

/// The printer's state while a write waits: offline, as for a printer that cannot be reached.
void ReportStall(pappl_job_t* job, bool stalled, std::chrono::seconds limit) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  NoteStall(job, stalled, limit);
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

bool ServerStops() { return StopAsked(); }

bool EndedByStop(pappl_job_t* job) {
  papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The server stops: the job ends here.");
  papplJobSetMessage(job, "The server stopped before the job was printed.");
  return false;
}

bool JobPrinter(pappl_job_t* job, const PrinterModel*& model, const RasterSettings*& settings) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  model = FindModel(papplPrinterGetDriverName(printer));
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  // The driver data is a local copy, but the extension points at settings that live outside it, so
  // the pointer stays good after return. On failure either output may be null.
  settings = static_cast<const RasterSettings*>(driver.extension);
  if (model != nullptr && settings != nullptr) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer has no driver of this application.");
  return false;
}

bool OpenJobInputs(pappl_job_t* job, unsigned pages, const char* what, JobInputs& inputs) {
  if (!JobPrinter(job, inputs.model, inputs.settings)) return false;
  inputs.options.reset(papplJobCreatePrintOptions(job, pages, /*color=*/false));
  inputs.file.reset(std::fopen(papplJobGetFilename(job), "rb"));
  if (inputs.options != nullptr && inputs.file != nullptr) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job's %s: %s", what, std::strerror(errno));
  return false;
}

picture::Halftone HalftoneFor(ipp_quality_t quality) {
  switch (quality) {
    case IPP_QUALITY_DRAFT:
      return picture::Halftone::kNone;
    case IPP_QUALITY_HIGH:
      return picture::Halftone::kFloydSteinberg;
    case IPP_QUALITY_NORMAL:
      break;
  }
  return picture::Halftone::kOrdered;
}

printer_language::PrintableArea AreaOf(const pappl_pr_options_t& options,
                                       printer_language::PagePrinter printer) {
  return printer_language::PrintableAreaOf(
      printer,
      printer_language::PaperSizeOfMedia(options.media.size_width, options.media.size_length));
}

int PaperLengthPoints(const pappl_pr_options_t& options) {
  return printer_language::PaperSizeOfMedia(options.media.size_width, options.media.size_length)
      .height_points;
}

DeviceTurn::DeviceTurn(pappl_job_t* job, const RasterSettings& settings)
    : turns_(*settings.turns),
      order_(settings.order),
      printer_(papplJobGetPrinter(job)),
      printer_id_(papplPrinterGetID(printer_)),
      job_id_(papplJobGetID(job)) {
  if (turns_.Take(printer_id_, job_id_)) return;
  second_ = true;
  papplLogJob(job, PAPPL_LOGLEVEL_WARN,
              "The job was started a second time; it printed on its first start.");
}

DeviceTurn::~DeviceTurn() {
  if (second_) return;
  turns_.Give(printer_id_, job_id_);
  if (order_ != nullptr) order_->OldestNext(printer_, job_id_);
}

DeviceSink::DeviceSink(pappl_job_t* job, pappl_device_t* device, const RasterSettings& settings)
    : job_(job),
      device_(device),
      device_bytes_at_start_(DeviceBytesWritten(device)),
      watch_(
          settings.printer_timeout,
          [job, limit = settings.printer_timeout](bool stalled) { ReportStall(job, stalled, limit); },
          [this](bool stalled) { CutLooseIfCanceled(stalled); }) {
  // A new job: the printer is taken to be there until a write says otherwise.
  papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
  NoteLost(job, "");
}

platform::Status DeviceSink::Write(const uint8_t* bytes, size_t count) {
  bytes_ += count;
  watch_.WriteBegins();
  const ssize_t written = papplDeviceWrite(device_, bytes, count);
  watch_.WriteEnds();
  if (written >= 0 && static_cast<size_t>(written) == count) return {};
  // The watch is stopped first, so that no report of a stall's end comes after this one.
  watch_.Stop();
  ReportLost(job_, kConnectionFailed);
  return platform::Status::FromErrno(EIO);
}

// Flushing can block like a write, so it is watched too; it returns no result to the caller.
void DeviceSink::Flush() {
  watch_.WriteBegins();
  papplDeviceFlush(device_);
  watch_.WriteEnds();
}

platform::Status DeviceSink::Finish() {
  Flush();
  // PAPPL keeps what it could not write to itself: its count of written bytes tells.
  const size_t written = DeviceBytesWritten(device_) - device_bytes_at_start_;
  if (written < bytes_) {
    papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "The printer took %zu of the job's %zu bytes.", written,
                bytes_);
    ReportLost(job_, kConnectionFailed);
    return platform::Status::FromErrno(EIO);
  }
  const int fd = FindPrinterSocket(papplPrinterGetDeviceURI(papplJobGetPrinter(job_)));
  if (fd < 0) return {};
  watch_.WriteBegins();
  int unsent = UnsentBytes(fd);
  while (unsent > 0 && !PrinterHungUp(fd) && !papplJobIsCanceled(job_) && !StopAsked()) {
    pollfd hangup{fd, POLLRDHUP, 0};
    poll(&hangup, 1, kDrainPollMs);
    const int now = UnsentBytes(fd);
    if (now < unsent) watch_.WriteMoves();
    unsent = now;
  }
  watch_.WriteEnds();
  if (SocketError(fd) == 0 && !(unsent > 0 && PrinterHungUp(fd))) return {};
  papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s", kClosedEarly);
  // As after a failed write: the printer is gone until a job reaches it again.
  watch_.Stop();
  ReportLost(job_, kClosedEarly);
  return platform::Status::FromErrno(EIO);
}

void DeviceSink::CutLooseIfCanceled(bool stalled) {
  if (cut_loose_) return;
  if (!StopAsked()) {
    if (!stalled || !papplJobIsCanceled(job_)) {
      canceled_since_.reset();
      return;
    }
    // A printer that takes data again soon after the cancel still gets its page ended well.
    const auto now = std::chrono::steady_clock::now();
    if (!canceled_since_) canceled_since_ = now;
    if (now - *canceled_since_ < kCancelGrace) return;
  }
  const int fd = FindPrinterSocket(papplPrinterGetDeviceURI(papplJobGetPrinter(job_)));
  if (fd < 0) return;
  // A printer still taking data while the server stops gets the end of its page first.
  if (StopAsked() && !StopWaitOver(fd)) return;
  cut_loose_ = true;
  papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%s while the printer takes no data: the connection to it is closed.",
              StopAsked() ? "The server stops" : "Cancelled");
  shutdown(fd, SHUT_RDWR);
}

bool DeviceSink::StopWaitOver(int fd) {
  const auto now = std::chrono::steady_clock::now();
  const int unsent = UnsentBytes(fd);
  if (!stop_seen_ || unsent < stop_unsent_) {
    // A slow printer's full queue would take minutes to make room for the end of the page.
    if (!stop_seen_) GrowSendRoom(fd);
    if (!stop_seen_) stop_seen_ = now;
    stop_moved_ = now;
  }
  stop_unsent_ = unsent;
  return now - stop_moved_ >= kStopIdleGrace || now - *stop_seen_ >= kStopGrace;
}

}  // namespace pixspool::printer_app

/// PAPPL's job thread, which 1.3.1 can start twice for one job (its check for a job to start
/// reads the printer's current job without the printer's lock, and the job is marked processing
/// only on its thread): a second start ends at once, before the library's job processing, so that
/// the job is printed, completed and counted once. The library takes the thread's entry from its
/// exported symbol, which the program defines. Once the job has ended (none of PAPPL's locks
/// held), its printer's next job is let go if none has been.
extern "C" void* _papplJobProcess(pappl_job_t* job) {
  using Process = void* (*)(pappl_job_t*);
  static const auto library_process =
      pixspool::printer_app::LibraryDefinition<Process>("_papplJobProcess");
  const pixspool::printer_app::PrinterModel* model = nullptr;
  const pixspool::printer_app::RasterSettings* settings = nullptr;
  if (pixspool::printer_app::JobPrinter(job, model, settings) && settings->turns != nullptr &&
      !settings->turns->FirstStart(papplPrinterGetID(papplJobGetPrinter(job)), papplJobGetID(job))) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job was started a second time; it runs once.");
    return nullptr;
  }
  if (library_process == nullptr) return nullptr;
  pappl_printer_t* printer = papplJobGetPrinter(job);
  void* result = library_process(job);
  // A job that ended before it reached the device (cancelled, refused as it started) let none
  // after it go: the oldest waiting is released now rather than at the timer's next tick.
  if (settings != nullptr && settings->order != nullptr)
    settings->order->ReleaseStranded(papplPrinterGetSystem(printer));
  return result;
}
