#pragma once
// Who may use each printer's device: one job at a time, and each job once. PAPPL 1.3 can start a
// job on a second thread before the first has marked it processing, and can start a streamed
// raster job beside another; the jobs take turns here instead of writing into one another.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace pixspool::printer_app {

class DeviceTurns {
 public:
  /// True the first time job `job_id` of printer `printer_id` is started; false for a second
  /// start of it (PAPPL can start a job on two threads at once).
  bool FirstStart(int printer_id, int job_id);
  /// Waits until no other job holds the device of the printer numbered `printer_id`, then
  /// holds it for job `job_id`; the jobs that wait are let in by job number, lowest first.
  /// False when that job has its turn on another thread already (PAPPL started it twice):
  /// returned once that turn is over, and the caller must leave the device alone.
  bool Take(int printer_id, int job_id);
  /// Waits until job `job_id` has had its turn and the turn is over.
  void AwaitTurnOver(int printer_id, int job_id);
  /// Job `job_id` is done with the device; the next waiting job takes it.
  void Give(int printer_id, int job_id);
  /// True when no job holds or waits for a device, and none has for `quiet` before `now`.
  bool Idle(std::chrono::steady_clock::time_point now, std::chrono::milliseconds quiet);

 private:
  /// How many jobs that have had their turn are remembered, a second start comes within
  /// moments of the first.
  static constexpr size_t kRemembered = 4096;

  /// True when the job has had its turn and holds or waits for the device no more.
  bool TurnOver(const std::pair<int, int>& key) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, int> holders_;                   // printer -> the job holding its device
  std::set<std::pair<int, int>> waiting_;        // (printer, job)
  std::set<std::pair<int, int>> had_turns_;      // (printer, job)
  std::deque<std::pair<int, int>> turn_order_;   // had_turns_, oldest first
  std::chrono::steady_clock::time_point last_given_{};
  std::set<std::pair<int, int>> started_;        // (printer, job)
  std::deque<std::pair<int, int>> start_order_;  // started_, oldest first
};

}  // namespace pixspool::printer_app
