#pragma once
// What every job of the application shares: its bytes to the printer's device under the stall
// watch, the settings main gave it, the halftone print-quality asks for, the page's printable area.
#include <pappl/pappl.h>

#include <chrono>
#include <exception>
#include <new>

#include "capture/byte_sink.h"
#include "capture/page_geometry.h"
#include "picture/halftone.h"
#include "printer_app/models.h"
#include "printer_app/stall_watch.h"

namespace pixspool::printer_app {

/// What the jobs take from the program, set once before the server runs; each driver's data
/// points at it (its `extension`).
struct RasterSettings {
  /// How long a write may wait for the printer before it is shown offline.
  std::chrono::seconds printer_timeout{30};
};

/// The job's printer's model and the settings; false (after a log line) when the printer is not
/// one of the application's.
bool JobPrinter(pappl_job_t* job, const PrinterModel*& model, const RasterSettings*& settings);

/// The halftone print-quality asks for: draft a plain threshold (text, line art), normal the
/// ordered 8 x 8 pattern, high error diffusion.
platform::Halftone HalftoneFor(ipp_quality_t quality);

/// The part of the job's paper that prints, in the printer's dots from the paper's top left
/// corner: the paper less its margins, no wider than the printer's line, as pixprint and the CUPS
/// filters lay it out.
PrintableArea AreaOf(const pappl_pr_options_t& options, PagePrinter printer);
/// The job's paper length in points (1/72 inch), from its media size.
int PaperLengthPoints(const pappl_pr_options_t& options);

/// A job's bytes to the printer's device. A write that waits longer than the printer's time limit
/// shows the printer offline until it ends; a failed write leaves it offline.
class DeviceSink final : public ByteSink {
 public:
  DeviceSink(pappl_job_t* job, pappl_device_t* device, std::chrono::seconds limit);
  /// 0, or EIO when the device refused the bytes.
  platform::Status Write(const uint8_t* bytes, size_t count) override;
  /// Sends what the device holds back.
  void Flush();

 private:
  pappl_job_t* job_;
  pappl_device_t* device_;
  StallWatch watch_;
};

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
