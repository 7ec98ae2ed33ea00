#pragma once
// The jobs of each printer started in the order they came. PAPPL 1.3 keeps its active jobs
// newest first and starts the first pending one; while a job ends, every pending job of its
// printer but the oldest is held here, so that the one PAPPL starts next is the oldest.
#include <pappl/pappl.h>

#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace pixspool::printer_app {

class JobOrder {
 public:
  /// Before job `ending_job_id` of `printer` returns to PAPPL (none of PAPPL's locks held):
  /// holds every pending job of the printer but the oldest, and releases the oldest if it was
  /// held here. A job a user held is never released here. Once the server stops, every job held
  /// here is released instead, to end at once (PAPPL's stop waits for every job held or pending).
  void OldestNext(pappl_printer_t* printer, int ending_job_id);
  /// From the main loop's timer: on a printer where nothing prints or is pending (the next job
  /// was cancelled while it waited), the oldest job held here is released. Does nothing while a
  /// job thread is in OldestNext. Once the server stops, every job held here is released.
  void ReleaseStranded(pappl_system_t* system);

 private:
  struct ActiveJob {
    int id;
    ipp_jstate_t state;
  };
  /// The printer's active jobs, noted under PAPPL's lock and acted on after it.
  static std::vector<ActiveJob> ActiveJobs(pappl_printer_t* printer);
  /// Forgets the jobs of printer `printer_id` held here that are no longer held.
  void ForgetReleased(int printer_id, const std::vector<ActiveJob>& jobs);
  /// The oldest pending or here-held job but `ending_job_id`; 0 for none.
  int OldestInLine(int printer_id, const std::vector<ActiveJob>& jobs, int ending_job_id) const;
  /// Releases every job of `printer` held here.
  void ReleaseAll(pappl_printer_t* printer);
  /// Releases job `job_id` if it is held here.
  void Release(pappl_printer_t* printer, int job_id);

  std::mutex mutex_;
  std::set<std::pair<int, int>> held_;  // (printer, job) held here, not by a user
};

}  // namespace pixspool::printer_app
