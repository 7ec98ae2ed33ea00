// The printers' devices taken in turn, by job number, each job once.
#include "printer_app/device_turns.h"

namespace pixspool::printer_app {

// Hands each printer to one job at a time under a single mutex: Take moves a job from waiting_ to
// holders_, and Give frees the printer and wakes the waiters. A job still remembered in had_turns_
// gets no second turn; Take then waits for its first to end and returns false. FirstStart keeps a
// separate memory, and both forget their oldest entry beyond kRemembered.
bool DeviceTurns::FirstStart(int printer_id, int job_id) {
  const std::pair<int, int> key{printer_id, job_id};
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_.insert(key).second) return false;
  start_order_.push_back(key);
  if (start_order_.size() > kRemembered) {
    started_.erase(start_order_.front());
    start_order_.pop_front();
  }
  return true;
}

bool DeviceTurns::Take(int printer_id, int job_id) {
  const std::pair<int, int> key{printer_id, job_id};
  std::unique_lock<std::mutex> lock(mutex_);
  if (had_turns_.count(key) != 0) {
    changed_.wait(lock, [&] { return TurnOver(key); });
    return false;
  }
  had_turns_.insert(key);
  turn_order_.push_back(key);
  if (turn_order_.size() > kRemembered) {
    had_turns_.erase(turn_order_.front());
    turn_order_.pop_front();
  }
  waiting_.insert(key);
  // The first waiting job of this printer is the lowest-numbered one.
  changed_.wait(lock, [&] {
    // With jobs 7 and 9 waiting for printer 2, lower_bound({2, 0}) finds {2, 7}, so 9 sleeps on.
    // The caller's own key is in waiting_, so there is an entry to find.
    return holders_.count(printer_id) == 0 &&
           waiting_.lower_bound({printer_id, 0})->second == job_id;
  });
  waiting_.erase(key);
  holders_[printer_id] = job_id;
  return true;
}

void DeviceTurns::AwaitTurnOver(int printer_id, int job_id) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return TurnOver({printer_id, job_id}); });
}

bool DeviceTurns::TurnOver(const std::pair<int, int>& key) const {
  // A job that has not yet called Take counts as not over, so AwaitTurnOver also waits for its
  // turn to begin.
  if (had_turns_.count(key) == 0 || waiting_.count(key) != 0) return false;
  const auto holder = holders_.find(key.first);
  return holder == holders_.end() || holder->second != key.second;
}

void DeviceTurns::Give(int printer_id, int job_id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto holder = holders_.find(printer_id);
    if (holder == holders_.end() || holder->second != job_id) return;
    holders_.erase(holder);
    last_given_ = std::chrono::steady_clock::now();
  }
  // Waiters have different conditions, so waking just one could pick a job that cannot go on.
  changed_.notify_all();
}

bool DeviceTurns::Idle(std::chrono::steady_clock::time_point now, std::chrono::milliseconds quiet) {
  std::lock_guard<std::mutex> lock(mutex_);
  return holders_.empty() && waiting_.empty() && now - last_given_ >= quiet;
}

}  // namespace pixspool::printer_app
