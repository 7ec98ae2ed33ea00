#pragma once
// The printer's state message where PAPPL 1.3.1 gives none: a printer that has taken no data for
// a while, and one whose device does not open (PAPPL holds it stopped and tries again), are said
// in printer-state-message, the second also shown offline rather than paused, wherever PAPPL
// answers with a printer's state (Get-Printer-Attributes, Get-Printers, Get-System-Attributes,
// event notifications). The program stands in for the library's own exported functions (the
// dynamic linker binds the library's calls here, and each goes on to the library's):
// _papplPrinterCopyStateNoLock, papplPrinterPause, papplPrinterResume; and, for the `status`
// sub-command, _papplMainloopShowStatus, which then shows such a message on a line of its own.
#include <pappl/pappl.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pixspool::printer_app {

/// What the application knows of each printer beyond PAPPL's own state: since when it has taken
/// no data, and whether an operator paused it. Its lock is taken alone, from any thread, whether
/// or not PAPPL's locks are held: nothing is called while it is held.
class PrinterNotes {
 public:
  struct Note {
    std::optional<std::chrono::steady_clock::time_point> stalled_since;  // the last data taken
    bool paused = false;  // Pause-Printer (or its web button) since the last resume
    std::string lost;     // why the last job lost the printer (a sentence); empty: it did not
  };

  /// Printer `printer_id` has taken no data since `since`.
  void StallBegins(int printer_id, std::chrono::steady_clock::time_point since);
  /// Printer `printer_id` takes data again (or its job has ended).
  void StallEnds(int printer_id);
  /// The last job lost printer `printer_id`, for `why` (a sentence); empty: a job reaches it.
  void SetLost(int printer_id, const std::string& why);
  /// An operator has paused printer `printer_id` (true) or resumed it (false).
  void SetPaused(int printer_id, bool paused);
  /// What is noted of printer `printer_id`; nothing noted for one never seen.
  Note Of(int printer_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<int, Note> notes_;
};

/// How often PAPPL 1.3.1 tries again to open a printer's device that did not open, in seconds.
inline constexpr int kDeviceRetrySeconds = 5;

/// What a printer's state attributes show beyond PAPPL's.
struct ShownState {
  std::string message;   // printer-state-message in place of PAPPL's; empty: PAPPL's stays
  bool offline = false;  // printer-state-reasons: offline in place of paused (and none)
};

/// The state shown for a printer with `note`, PAPPL's `state` and `device_uri` at `now`: while
/// it takes no data, "The printer has taken no data for N seconds."; stopped with no operator's
/// pause (PAPPL 1.3.1 stops a printer only when asked to or when its device did not open),
/// offline and "The printer cannot be reached at URI; trying again every 5 seconds."; once a job
/// has lost it, why; otherwise nothing beyond PAPPL's.
ShownState StateShown(const PrinterNotes::Note& note, ipp_pstate_t state,
                      const std::string& device_uri, std::chrono::steady_clock::time_point now);

/// True when `message`, a printer-state-message, says more than PAPPL's fixed text for the
/// printer's state ("Idle.", "Printing.", "Stopped.").
bool SaysMoreThanTheState(const std::string& message);

/// The last attribute of `ipp`; nullptr when it has none.
ipp_attribute_t* LastAttribute(ipp_t* ipp);

/// Amends the printer-state-message and printer-state-reasons of `group_tag` that came into
/// `ipp` after `mark` (nullptr: anywhere in it) as `shown` asks; an attribute not there (not
/// requested) is not added, and nothing before `mark` is touched.
void AmendStateAttributes(ipp_t* ipp, ipp_attribute_t* mark, ipp_tag_t group_tag,
                          const ShownState& shown);

/// The stall watch's report for `job` (no PAPPL lock held): its printer has taken no data for
/// `limit` (`stalled`), or takes data again.
void NoteStall(pappl_job_t* job, bool stalled, std::chrono::seconds limit);
/// `job` (no PAPPL lock held) has lost its printer, for `why` (a sentence), or (empty) begins
/// to write to it.
void NoteLost(pappl_job_t* job, const std::string& why);

}  // namespace pixspool::printer_app
