// The printers' pending jobs held and released so that the oldest starts next.
#include "printer_app/job_order.h"

#include <algorithm>
#include <vector>

#include "printer_app/stop_signal.h"

namespace pixspool::printer_app {

// PAPPL iterates under the printer's lock, so the jobs are only noted there and found again by
// number afterwards.
std::vector<JobOrder::ActiveJob> JobOrder::ActiveJobs(pappl_printer_t* printer) {
  std::vector<ActiveJob> jobs;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* data) {
        static_cast<std::vector<ActiveJob>*>(data)->push_back({papplJobGetID(job), papplJobGetState(job)});
      },
      &jobs, 1, 0);
  return jobs;
}

void JobOrder::ForgetReleased(int printer_id, const std::vector<ActiveJob>& jobs) {
  for (auto it = held_.lower_bound({printer_id, 0}); it != held_.end() && it->first == printer_id;) {
    const bool still_held = std::any_of(jobs.begin(), jobs.end(), [&](const ActiveJob& job) {
      return job.id == it->second && job.state == IPP_JSTATE_HELD;
    });
    it = still_held ? std::next(it) : held_.erase(it);
  }
}

int JobOrder::OldestInLine(int printer_id, const std::vector<ActiveJob>& jobs, int ending_job_id) const {
  int oldest = 0;
  for (const ActiveJob& job : jobs) {
    const bool in_line = job.state == IPP_JSTATE_PENDING || held_.count({printer_id, job.id}) != 0;
    if (in_line && job.id != ending_job_id && (oldest == 0 || job.id < oldest)) oldest = job.id;
  }
  return oldest;
}

void JobOrder::Release(pappl_printer_t* printer, int job_id) {
  if (held_.erase({papplPrinterGetID(printer), job_id}) == 0) return;
  if (pappl_job_t* found = papplPrinterFindJob(printer, job_id); found != nullptr)
    papplJobRelease(found, nullptr);
}

void JobOrder::ReleaseAll(pappl_printer_t* printer) {
  const int printer_id = papplPrinterGetID(printer);
  std::vector<int> job_ids;
  for (auto it = held_.lower_bound({printer_id, 0}); it != held_.end() && it->first == printer_id; ++it)
    job_ids.push_back(it->second);
  for (int job_id : job_ids) Release(printer, job_id);
}

void JobOrder::OldestNext(pappl_printer_t* printer, int ending_job_id) {
  const int printer_id = papplPrinterGetID(printer);
  const std::vector<ActiveJob> jobs = ActiveJobs(printer);
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetReleased(printer_id, jobs);
  if (StopAsked()) {
    ReleaseAll(printer);
    return;
  }
  const int oldest = OldestInLine(printer_id, jobs, ending_job_id);
  papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG, "Job %d ends; job %d is next.", ending_job_id, oldest);
  if (oldest == 0) return;
  for (const ActiveJob& job : jobs) {
    if (job.id == oldest || job.state != IPP_JSTATE_PENDING) continue;
    pappl_job_t* found = papplPrinterFindJob(printer, job.id);
    // Holding fails for a job that has started meanwhile.
    if (found != nullptr && papplJobHold(found, nullptr, nullptr, 0))
      held_.insert({printer_id, job.id});
  }
  // PAPPL starts no job on this release: the ending job is still the printer's current one.
  Release(printer, oldest);
}

void JobOrder::ReleaseStranded(pappl_system_t* system) {
  // PAPPL's timer holds the system's lock: this waits for no job thread, which may be waiting for
  // a printer's lock; a job ending now does this work anyway.
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  std::vector<int> printer_ids;
  for (const auto& [printer_id, job_id] : held_)
    if (printer_ids.empty() || printer_ids.back() != printer_id) printer_ids.push_back(printer_id);
  for (int printer_id : printer_ids) {
    pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, printer_id, nullptr);
    if (printer == nullptr) {
      held_.erase(held_.lower_bound({printer_id, 0}), held_.lower_bound({printer_id + 1, 0}));
      continue;
    }
    const std::vector<ActiveJob> jobs = ActiveJobs(printer);
    ForgetReleased(printer_id, jobs);
    if (StopAsked()) {
      ReleaseAll(printer);
      continue;
    }
    // A job printing or pending starts the rest in turn when it ends.
    if (std::any_of(jobs.begin(), jobs.end(), [](const ActiveJob& job) {
          return job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_PROCESSING ||
                 job.state == IPP_JSTATE_STOPPED;
        }))
      continue;
    const int oldest = OldestInLine(printer_id, jobs, 0);
    if (oldest != 0) Release(printer, oldest);
  }
}

}  // namespace pixspool::printer_app
