// The watch over a printer's writes: a thread that waits for a write to end or pass its limit.
#include "printer_app/stall_watch.h"

#include <algorithm>
#include <utility>

namespace pixspool::printer_app {

// Times one write at a time and reports through callbacks when it outlasts its limit and when it
// moves or ends after that. The writing side only sets flags and the start time under the mutex
// and wakes the thread, and Watch turns that state into calls. Each callback runs with the mutex
// released, so a slow one does not hold up the writer.
StallWatch::StallWatch(std::chrono::milliseconds limit, std::function<void(bool)> stalled,
                       std::function<void(bool)> waiting, std::chrono::milliseconds every)
    : limit_(limit),
      stalled_(std::move(stalled)),
      waiting_(std::move(waiting)),
      every_(every),
      thread_([this] { Watch(); }) {}

StallWatch::~StallWatch() { Stop(); }

void StallWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The joinable test lets the destructor call Stop again after an explicit Stop.
  if (thread_.joinable()) thread_.join();
}

void StallWatch::WriteBegins() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writing_ = true;
    write_start_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

void StallWatch::WriteEnds() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writing_ = false;
  }
  changed_.notify_all();
}

void StallWatch::WriteMoves() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    write_start_ = std::chrono::steady_clock::now();
    moved_ = true;
  }
  changed_.notify_all();
}

void StallWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Tested before the stop, so a reported stall gets its closing call before the thread returns.
    if (reported_ && (!writing_ || stopping_ || moved_)) {
      reported_ = false;
      moved_ = false;
      lock.unlock();
      stalled_(false);
      lock.lock();
      continue;
    }
    if (stopping_) return;
    // Without a stall reported, a move only shifts the deadline, so the flag is dropped here.
    moved_ = false;
    if (writing_) {
      const auto now = std::chrono::steady_clock::now();
      const auto deadline = write_start_ + limit_;
      if (!reported_ && now >= deadline) {
        reported_ = true;
        lock.unlock();
        stalled_(true);
        lock.lock();
        continue;
      }
      if (!waiting_) {
        if (reported_)
          changed_.wait(lock);
        else
          changed_.wait_until(lock, deadline);
        continue;
      }
      // With a limit of 600 ms and a period of 250 ms, the wakes come at 250, 500 and 600 ms, the
      // last cut short by the deadline.
      const auto wake = reported_ ? now + every_ : std::min(now + every_, deadline);
      if (changed_.wait_until(lock, wake) == std::cv_status::timeout && writing_ && !stopping_ &&
          !moved_) {
        const bool reported = reported_;
        lock.unlock();
        waiting_(reported);
        lock.lock();
      }
    } else {
      changed_.wait(lock);
    }
  }
}

}  // namespace pixspool::printer_app
