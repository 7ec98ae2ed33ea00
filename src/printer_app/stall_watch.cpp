// The watch over a printer's writes: a thread that waits for a write to end or pass its limit.
#include "printer_app/stall_watch.h"

#include <utility>

namespace pixspool::printer_app {

StallWatch::StallWatch(std::chrono::milliseconds limit, std::function<void(bool)> stalled)
    : limit_(limit), stalled_(std::move(stalled)), thread_([this] { Watch(); }) {}

StallWatch::~StallWatch() { Stop(); }

void StallWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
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

void StallWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (reported_ && (!writing_ || stopping_)) {
      reported_ = false;
      lock.unlock();
      stalled_(false);
      lock.lock();
      continue;
    }
    if (stopping_) return;
    if (writing_ && !reported_) {
      const auto deadline = write_start_ + limit_;
      if (std::chrono::steady_clock::now() >= deadline) {
        reported_ = true;
        lock.unlock();
        stalled_(true);
        lock.lock();
        continue;
      }
      changed_.wait_until(lock, deadline);
    } else {
      changed_.wait(lock);
    }
  }
}

}  // namespace pixspool::printer_app
