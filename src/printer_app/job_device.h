#pragma once
// What every job of the application shares: its bytes to the printer's device under the stall
// watch, the settings main gave it, the halftone print-quality asks for, the page's printable area.
#include <pappl/pappl.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "picture/halftone.h"
#include "printer_app/device_turns.h"
#include "printer_app/job_order.h"
#include "printer_app/models.h"
#include "printer_app/printer_message.h"
#include "printer_app/stall_watch.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_geometry.h"

namespace pixspool::printer_app {

/// What the jobs take from the program, set once before the server runs; each driver's data
/// points at it (its `extension`).
struct RasterSettings {
  /// How long a write may wait for the printer before it is shown offline.
  std::chrono::seconds printer_timeout{30};
  /// The jobs' turns at their printers' devices.
  DeviceTurns* turns = nullptr;
  /// The order the printers' waiting jobs start in.
  JobOrder* order = nullptr;
  /// What the printers' state messages are made from.
  PrinterNotes* notes = nullptr;
};

/// The job's printer's model and the settings; false (after a log line) when the printer is not
/// one of the application's.
bool JobPrinter(pappl_job_t* job, const PrinterModel*& model, const RasterSettings*& settings);

/// True once the server stops: a job ends at its next band (its page ended well), or at once
/// before it prints.
bool ServerStops();
/// A job ended because the server stops: its message and log say so; false, for the callback to
/// return, so that PAPPL ends the job aborted.
bool EndedByStop(pappl_job_t* job);

/// The halftone print-quality asks for: draft a plain threshold (text, line art), normal the
/// ordered 8 x 8 pattern, high error diffusion.
picture::Halftone HalftoneFor(ipp_quality_t quality);

/// The part of the job's paper that prints, in the printer's dots from the paper's top left
/// corner: the paper less its margins, no wider than the printer's line, as pixprint and the CUPS
/// filters lay it out.
printer_language::PrintableArea AreaOf(const pappl_pr_options_t& options,
                                       printer_language::PagePrinter printer);
/// The job's paper length in points (1/72 inch), from its media size.
int PaperLengthPoints(const pappl_pr_options_t& options);

/// A job's turn at its printer's device, held while it lives. PAPPL 1.3 can start one job on
/// two threads at once: the second gets no turn (Second()), and is let go once the first's turn
/// is over, to end without touching the device (its end closes the device no earlier than the
/// first's). At its end, the printer's oldest waiting job is made the one PAPPL starts next.
class DeviceTurn {
 public:
  DeviceTurn(pappl_job_t* job, const RasterSettings& settings);
  ~DeviceTurn();
  DeviceTurn(const DeviceTurn&) = delete;
  DeviceTurn& operator=(const DeviceTurn&) = delete;
  /// True on the second thread of a job started twice.
  bool Second() const { return second_; }

 private:
  DeviceTurns& turns_;
  JobOrder* order_;
  pappl_printer_t* printer_;
  int printer_id_;
  int job_id_;
  bool second_ = false;
};

/// A job's bytes to the printer's device. A write that waits longer than the printer's time limit
/// shows the printer offline until it ends; a failed write leaves it offline. The printer's
/// reasons and the job's message are set from the job's thread or the watch's, which hold none of
/// PAPPL's locks, so that each such call takes one lock alone and can be in no cycle.
class DeviceSink final : public printer_language::ByteSink {
 public:
  DeviceSink(pappl_job_t* job, pappl_device_t* device, const RasterSettings& settings);
  ~DeviceSink() override = default;
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;
  /// 0, or EIO when the device refused the bytes.
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Sends what the device holds back.
  void Flush();
  /// The job's last bytes sent and taken: flushed, then, for a network printer, waited for until
  /// the printer has acknowledged every byte or closed its side (shown offline while it takes
  /// nothing) or the job is cancelled. EIO when the device could not write every byte, or the
  /// printer reset the connection or closed it with bytes not taken.
  platform::Status Finish();

 private:
  /// A job cancelled while the printer takes no data (`stalled`) for two seconds, or a write
  /// while the server stops that has seen the printer take nothing for a second (or that still
  /// waits eight seconds after the stop), is cut loose: its socket is shut, so that the write
  /// fails and the job ends.
  void CutLooseIfCanceled(bool stalled);
  /// While the server stops: true when the printer has taken no data for a while, or the stop's
  /// time is up.
  bool StopWaitOver(int fd);

  pappl_job_t* job_;
  pappl_device_t* device_;
  size_t device_bytes_at_start_;  // what the device had written before this job
  size_t bytes_ = 0;              // what this job has handed it
  bool cut_loose_ = false;        // the watch's thread only
  std::optional<std::chrono::steady_clock::time_point> canceled_since_;  // the watch's thread only
  // The watch's thread only, once the server stops: when it was seen, the printer's unsent bytes
  // then, and when they last went down.
  std::optional<std::chrono::steady_clock::time_point> stop_seen_;
  int stop_unsent_ = 0;
  std::chrono::steady_clock::time_point stop_moved_{};
  StallWatch watch_;
};

/// Deletes a job's print options (for std::unique_ptr).
struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};
/// Closes a job's document file (for std::unique_ptr).
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// What a job's filter starts from: its printer's model and the settings, its print options
/// and its document file.
struct JobInputs {
  const PrinterModel* model = nullptr;
  const RasterSettings* settings = nullptr;
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options;
  std::unique_ptr<std::FILE, FileCloser> file;
};
/// `job`'s inputs, its options made for `pages` pages; false (after a log line naming the
/// document as `what`) when its printer is not the application's or the options or the file
/// cannot be had.
bool OpenJobInputs(pappl_job_t* job, unsigned pages, const char* what, JobInputs& inputs);

/// A job callback made safe for PAPPL, which is C: an exception the callback throws (running out
/// of memory above all) is logged on the job and the callback fails, instead of unwinding
/// through the library.
template <auto callback>
struct JobCallback;
template <typename... Rest, bool (*callback)(pappl_job_t*, Rest...)>
struct JobCallback<callback> {
  static bool Run(pappl_job_t* job, Rest... rest) noexcept {
    try {
      return callback(job, rest...);
    } catch (const std::bad_alloc&) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Out of memory.");
    } catch (const std::exception& e) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Internal failure: %s", e.what());
    } catch (...) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Internal failure.");
    }
    return false;
  }
};

}  // namespace pixspool::printer_app
