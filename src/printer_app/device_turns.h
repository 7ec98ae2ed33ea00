#pragma once
// Who may use each printer's device: one job at a time, and each job once. PAPPL 1.3 can start a
// job on a second thread before the first has marked it processing, and can start a streamed
// raster job beside another; the jobs take turns here instead of writing into one another.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace pixspool::printer_app {

class DeviceTurns {
 public:
  /// Waits until no other job holds the device of the printer numbered `printer_id`, then
  /// holds it for job `job_id`; the jobs that wait are let in by job number, lowest first.
  /// False at once when that job has had its turn already or holds it now: the caller must leave
  /// the device and the job alone.
  bool Take(int printer_id, int job_id);
  /// Job `job_id` is done with the device; the next waiting job takes it.
  void Give(int printer_id, int job_id);

 private:
  /// How many jobs that have had their turn are remembered, a second start comes within
  /// moments of the first.
  static constexpr size_t kRemembered = 4096;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, int> holders_;                   // printer -> the job holding its device
  std::set<std::pair<int, int>> waiting_;        // (printer, job)
  std::set<std::pair<int, int>> had_turns_;      // (printer, job)
  std::deque<std::pair<int, int>> turn_order_;   // had_turns_, oldest first
};

}  // namespace pixspool::printer_app
