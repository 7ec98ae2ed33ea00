// The printers' jobs held as they come and released one at a time, so that the oldest starts next.
#include "printer_app/job_order.h"

#include <algorithm>
#include <vector>

#include "printer_app/stop_signal.h"

namespace pixspool::printer_app {
namespace {

/// Whether a job in `state` is printing or on its way to it: PAPPL starts a pending one next.
bool PrintingOrPending(ipp_jstate_t state) {
  return state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING ||
         state == IPP_JSTATE_STOPPED;
}

/// The jobs of printer `printer_id` in `keys`.
template <typename Keys>
auto OfPrinter(Keys& keys, int printer_id) {
  return std::make_pair(keys.lower_bound({printer_id, 0}), keys.lower_bound({printer_id + 1, 0}));
}

}  // namespace

// PAPPL iterates under the printer's lock, so the jobs are only noted there and found again by
// number afterwards.
std::vector<JobOrder::ActiveJob> JobOrder::ActiveJobs(pappl_printer_t* printer) {
  std::vector<ActiveJob> jobs;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* data) {
        const bool user_held = (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) != 0;
        static_cast<std::vector<ActiveJob>*>(data)->push_back(
            {papplJobGetID(job), papplJobGetState(job), user_held});
      },
      &jobs, 1, 0);
  return jobs;
}

void JobOrder::Forget(int printer_id, const std::vector<ActiveJob>& jobs) {
  const auto find = [&](int job_id) {
    return std::find_if(jobs.begin(), jobs.end(), [&](const ActiveJob& job) { return job.id == job_id; });
  };
  for (auto [it, end] = OfPrinter(held_, printer_id); it != end;) {
    const auto job = find(it->second);
    const bool still_held = job != jobs.end() && job->state == IPP_JSTATE_HELD && !job->user_held;
    it = still_held ? std::next(it) : held_.erase(it);
  }
  for (auto [it, end] = OfPrinter(ending_, printer_id); it != end;)
    it = find(it->second) != jobs.end() ? std::next(it) : ending_.erase(it);
}

bool JobOrder::AnyAhead(int printer_id, const std::vector<ActiveJob>& jobs, int job_id) const {
  return std::any_of(jobs.begin(), jobs.end(), [&](const ActiveJob& job) {
    if (job.id == job_id || ending_.count({printer_id, job.id}) != 0) return false;
    return PrintingOrPending(job.state) || held_.count({printer_id, job.id}) != 0;
  });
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
  std::vector<int> job_ids;
  for (auto [it, end] = OfPrinter(held_, papplPrinterGetID(printer)); it != end; ++it)
    job_ids.push_back(it->second);
  for (int job_id : job_ids) Release(printer, job_id);
}

void JobOrder::Submit(pappl_job_t* job, const char* filename, PapplSubmit submit) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const int printer_id = papplPrinterGetID(printer);
  const int job_id = papplJobGetID(job);
  // Under this lock throughout, so that no job ends or comes between the look at the line and
  // the job's place in it.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<ActiveJob> jobs = ActiveJobs(printer);
  Forget(printer_id, jobs);
  const bool user_held = (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) != 0;
  if (StopAsked() || user_held || !AnyAhead(printer_id, jobs, job_id)) {
    submit(job, filename);
    return;
  }
  held_.insert({printer_id, job_id});
  // PAPPL's submission leaves a job held with a job-hold-until as it is and starts nothing; the
  // hold is then made a plain one, which no client's hold looks like and PAPPL's timed release
  // passes by.
  papplJobHold(job, nullptr, "indefinite", 0);
  submit(job, filename);
  papplJobHold(job, nullptr, nullptr, 0);
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "The job waits for the printer's jobs before it.");
}

void JobOrder::OldestNext(pappl_printer_t* printer, int ending_job_id) {
  const int printer_id = papplPrinterGetID(printer);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<ActiveJob> jobs = ActiveJobs(printer);
  Forget(printer_id, jobs);
  if (StopAsked()) {
    ReleaseAll(printer);
    return;
  }
  // A job that comes from now on goes through to PAPPL, which starts it once this one is over.
  ending_.insert({printer_id, ending_job_id});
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
  // PAPPL's timer holds the system's lock: this waits for no other thread, which may be waiting
  // for a printer's lock; a job ending or coming does this work anyway.
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  std::vector<int> printer_ids;
  for (const std::set<JobKey>* keys : {&held_, &ending_})
    for (const auto& [printer_id, job_id] : *keys) printer_ids.push_back(printer_id);
  std::sort(printer_ids.begin(), printer_ids.end());
  printer_ids.erase(std::unique(printer_ids.begin(), printer_ids.end()), printer_ids.end());
  for (int printer_id : printer_ids) {
    pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, printer_id, nullptr);
    if (printer == nullptr) {
      for (std::set<JobKey>* keys : {&held_, &ending_}) {
        const auto [begin, end] = OfPrinter(*keys, printer_id);
        keys->erase(begin, end);
      }
      continue;
    }
    const std::vector<ActiveJob> jobs = ActiveJobs(printer);
    Forget(printer_id, jobs);
    if (StopAsked()) {
      ReleaseAll(printer);
      continue;
    }
    // A job printing or pending starts the rest in turn when it ends.
    if (std::any_of(jobs.begin(), jobs.end(), [&](const ActiveJob& job) {
          return PrintingOrPending(job.state) && ending_.count({printer_id, job.id}) == 0;
        }))
      continue;
    const int oldest = OldestInLine(printer_id, jobs, 0);
    if (oldest != 0) Release(printer, oldest);
  }
}

}  // namespace pixspool::printer_app
