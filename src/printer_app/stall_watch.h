#pragma once
// Watches the writes to a printer: a write that has waited longer than the printer's time limit is
// reported (the printer has stopped taking data), and so is the first progress after it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pixspool::printer_app {

class StallWatch {
 public:
  /// Reports through `stalled(true)` when one write has waited `limit`, and `stalled(false)`
  /// when that write has ended; while a write waits, calls `waiting(reported)` every `every`
  /// (`reported`: past its limit). All are called on the watch's own thread.
  StallWatch(std::chrono::milliseconds limit, std::function<void(bool)> stalled,
             std::function<void(bool)> waiting = {},
             std::chrono::milliseconds every = std::chrono::milliseconds(250));
  /// Stops the thread; a stall still reported is reported ended.
  ~StallWatch();
  /// The same, at once: nothing is reported after it returns; writes are no longer watched.
  void Stop();
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  /// A write to the printer starts now.
  void WriteBegins();
  /// The write started by WriteBegins has returned.
  void WriteEnds();
  /// The write goes on but has moved: a stall reported is reported ended, its time starts again.
  void WriteMoves();

 private:
  void Watch();

  const std::chrono::milliseconds limit_;
  const std::function<void(bool)> stalled_;
  const std::function<void(bool)> waiting_;
  const std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool writing_ = false;
  bool reported_ = false;
  bool moved_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point write_start_;
  std::thread thread_;
};

}  // namespace pixspool::printer_app
