#pragma once
// What the jobs want shown on their printers (offline while the printer takes no data, the job's
// message), posted from any thread and shown by the main loop. PAPPL takes its printer lock to
// change a printer's reasons, and some of its own paths hold a printer lock while they wait for
// the system's: a job's or a watch's thread stays clear of both by only posting here.
#include <pappl/pappl.h>

#include <map>
#include <mutex>
#include <string>

namespace pixspool::printer_app {

class PrinterNotices {
 public:
  /// Job `job` is printing on the printer numbered `printer_id`: the printer is to be shown
  /// `offline` (or no longer) and the job's message set to `message` (none when empty).
  void Post(int printer_id, pappl_job_t* job, bool offline, const std::string& message);
  /// The job no longer prints there: it is never touched again; the printer keeps the state
  /// last posted until another job posts.
  void Withdraw(int printer_id, pappl_job_t* job);
  /// Shows what was posted since the last call on each printer of `system`; for the main loop's
  /// thread (a timer), where PAPPL's own timers take the same locks in the same order.
  void Show(pappl_system_t* system);

 private:
  struct Notice {
    pappl_job_t* job = nullptr;  // the job that posted, while it prints
    bool offline = false;        // wanted
    bool offline_shown = false;  // as the printer shows it now
    bool message_new = false;
    std::string message;
  };
  static void ShowOn(pappl_printer_t* printer, void* data);

  std::mutex mutex_;  // held while showing, so that no job is touched once withdrawn
  std::map<int, Notice> notices_;
};

}  // namespace pixspool::printer_app
