#pragma once
// The jobs of each printer started in the order they came. PAPPL 1.3 keeps its active jobs
// newest first and starts the first pending one; a job that comes while its printer has another
// printing or in line is held here as it is submitted, and when a job ends the oldest held here
// is released, so that the one PAPPL starts next is always the oldest.
#include <pappl/pappl.h>

#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace pixspool::printer_app {

class JobOrder {
 public:
  /// PAPPL's own submission of a job whose document `filename` has come: the job made pending
  /// unless held, and the printer's next job started.
  using PapplSubmit = void (*)(pappl_job_t* job, const char* filename);

  /// Submits `job` through `submit` (none of PAPPL's locks held); while its printer has another
  /// job printing, pending or held here, the job is held here instead and PAPPL starts nothing.
  /// A job a user held, and any once the server stops, is submitted as it is.
  void Submit(pappl_job_t* job, const char* filename, PapplSubmit submit);
  /// Before job `ending_job_id` of `printer` returns to PAPPL (none of PAPPL's locks held):
  /// holds every pending job of the printer but the oldest, and releases the oldest if it was
  /// held here. A job a user held is never released here. Once the server stops, every job held
  /// here is released instead, to end at once (PAPPL's stop waits for every job held or pending).
  void OldestNext(pappl_printer_t* printer, int ending_job_id);
  /// From the main loop's timer: on a printer where nothing prints or is pending (the next job
  /// was cancelled while it waited), the oldest job held here is released. Does nothing while
  /// another thread is in this object. Once the server stops, every job held here is released.
  void ReleaseStranded(pappl_system_t* system);

 private:
  struct ActiveJob {
    int id;
    ipp_jstate_t state;
    bool user_held;  // held with a job-hold-until, by a user or the job's own attributes
  };
  using JobKey = std::pair<int, int>;  // (printer, job)

  /// The printer's active jobs, noted under PAPPL's lock and acted on after it.
  static std::vector<ActiveJob> ActiveJobs(pappl_printer_t* printer);
  /// Forgets the jobs of printer `printer_id` held here that are no longer held here (released
  /// or held by a user since), and the ending ones that have ended.
  void Forget(int printer_id, const std::vector<ActiveJob>& jobs);
  /// True when a job of printer `printer_id` but `job_id` prints (and is not ending), is pending
  /// or is held here: a job that comes now waits for it.
  bool AnyAhead(int printer_id, const std::vector<ActiveJob>& jobs, int job_id) const;
  /// The oldest pending or here-held job but `ending_job_id`; 0 for none.
  int OldestInLine(int printer_id, const std::vector<ActiveJob>& jobs, int ending_job_id) const;
  /// Releases every job of `printer` held here.
  void ReleaseAll(pappl_printer_t* printer);
  /// Releases job `job_id` if it is held here.
  void Release(pappl_printer_t* printer, int job_id);

  std::mutex mutex_;
  std::set<JobKey> held_;    // held here, not by a user
  std::set<JobKey> ending_;  // printing still, but past the point where they start the next
};

}  // namespace pixspool::printer_app
