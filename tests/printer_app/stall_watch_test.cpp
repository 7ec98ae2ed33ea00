// The watch over a printer's writes: a long write reported once, and its end.
#include "printer_app/stall_watch.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace pixspool::printer_app {
namespace {

using std::chrono::milliseconds;

// Times a StallWatch with real sleeps and checks the order of the reports it makes: true when a
// write has waited past the limit, false when that stall is over. The reports arrive on another
// thread while the test sleeps or polls, so the mutex guards the list. The callback keeps a
// pointer to its Reports, which must therefore be declared before the watch and outlive it.
class Reports {
 public:
  std::function<void(bool)> Callback() {
    return [this](bool stalled) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(stalled);
    };
  }
  std::vector<bool> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  /// Waits (at most 5 s) until `count` reports have come.
  std::vector<bool> WaitFor(size_t count) {
    // 500 polls of 10 ms. On a timeout the shorter list is returned, so the caller's comparison
    // fails instead of hanging.
    for (int i = 0; i < 500 && Seen().size() < count; ++i)
      std::this_thread::sleep_for(milliseconds(10));
    return Seen();
  }

 private:
  std::mutex mutex_;
  std::vector<bool> seen_;
};

TEST(StallWatchTest, QuickWritesAreNotReported) {
  Reports reports;
  {
    StallWatch watch(milliseconds(200), reports.Callback());
    for (int i = 0; i < 20; ++i) {
      watch.WriteBegins();
      std::this_thread::sleep_for(milliseconds(5));
      watch.WriteEnds();
    }
    // Longer than the 200 ms limit: a write still timed after its WriteEnds would be reported
    // here.
    std::this_thread::sleep_for(milliseconds(300));
  }
  EXPECT_TRUE(reports.Seen().empty());
}

TEST(StallWatchTest, AWriteThatWaitsIsReportedOnceThenItsEnd) {
  Reports reports;
  StallWatch watch(milliseconds(50), reports.Callback());
  watch.WriteBegins();
  EXPECT_EQ(reports.WaitFor(1), std::vector<bool>({true}));
  // Three more limits of 50 ms, time enough for a repeated report to show.
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(reports.Seen().size(), 1u) << "one report for one stall";
  watch.WriteEnds();
  EXPECT_EQ(reports.WaitFor(2), std::vector<bool>({true, false}));
}

TEST(StallWatchTest, AStallStillReportedAtTheEndIsEnded) {
  Reports reports;
  {
    StallWatch watch(milliseconds(20), reports.Callback());
    watch.WriteBegins();
    reports.WaitFor(1);
  }
  // No WriteEnds was called, so the false comes from the watch's destructor, and before it
  // returns.
  EXPECT_EQ(reports.Seen(), std::vector<bool>({true, false}));
}

TEST(StallWatchTest, StoppedItEndsTheStallAndReportsNothingMore) {
  Reports reports;
  StallWatch watch(milliseconds(20), reports.Callback());
  watch.WriteBegins();
  reports.WaitFor(1);
  watch.Stop();
  EXPECT_EQ(reports.Seen(), std::vector<bool>({true, false}));
  watch.WriteBegins();  // a write after the stop is not watched
  std::this_thread::sleep_for(milliseconds(60));
  // A second Stop, with a write begun since the first, must add no report.
  watch.Stop();
  EXPECT_EQ(reports.Seen().size(), 2u);
}

}  // namespace
}  // namespace pixspool::printer_app
