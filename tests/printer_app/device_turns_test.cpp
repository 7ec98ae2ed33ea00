// The printers' devices taken in turn by job number, and a job started twice kept to one turn.
#include "printer_app/device_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace pixspool::printer_app {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// Waits (at most 5 s) until `done` holds.
template <typename Done>
bool WaitUntil(Done done) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(DeviceTurnsTest, WaitingJobsTakeTheDeviceByJobNumberAndOtherPrintersAreFree) {
  DeviceTurns turns;
  ASSERT_TRUE(turns.Take(1, 10));
  EXPECT_TRUE(turns.Take(2, 11)) << "another printer's device is its own";
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> waiting{0};
  std::vector<std::thread> jobs;
  // Order of arrival (14, 12, 13) and newest first (13, 12, 14) both differ from the order by
  // number expected below.
  for (int job : {14, 12, 13}) {
    jobs.emplace_back([&, job] {
      // Counted before the call, since Take does not return until the turn comes; the count shows
      // that the thread has started, not that it waits.
      ++waiting;
      ASSERT_TRUE(turns.Take(1, job));
      {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(job);
      }
      turns.Give(1, job);
    });
    // Each job waits before the next comes, so that they come in the order given.
    ASSERT_TRUE(WaitUntil([&] { return waiting == static_cast<int>(jobs.size()); }));
  }
  std::this_thread::sleep_for(milliseconds(20));  // let the last one reach its wait
  // Job 10 held the device all along; giving it up starts the chain, each job's Give letting the
  // next one's Take return.
  turns.Give(1, 10);
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(order, std::vector<int>({12, 13, 14}));
}

TEST(DeviceTurnsTest, AJobStartedTwiceGetsOneTurnTheSecondLetGoWhenItIsOver) {
  DeviceTurns turns;
  ASSERT_TRUE(turns.Take(1, 7));
  std::atomic<bool> second_done{false};
  // Starts true so that the false expected below can only have come from Take. It is read after
  // the join, so a plain bool is enough.
  bool second_took = true;
  std::thread second([&] {
    second_took = turns.Take(1, 7);
    second_done = true;
  });
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(second_done) << "the second start waits while the first prints";
  turns.Give(1, 7);
  second.join();
  EXPECT_FALSE(second_took);
  EXPECT_FALSE(turns.Take(1, 7)) << "a third start, after the turn: at once";
  EXPECT_TRUE(turns.Take(1, 8)) << "the device is free for the next job";
}

TEST(DeviceTurnsTest, AwaitingTheTurnOfAJobNotYetStartedWaitsForItsStartAndEnd) {
  DeviceTurns turns;
  std::atomic<bool> over{false};
  // One call spans both phases: it must stay blocked before job 5 has taken the device and while
  // it holds it, and return after Give.
  std::thread waiter([&] {
    turns.AwaitTurnOver(1, 5);
    over = true;
  });
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(over);
  ASSERT_TRUE(turns.Take(1, 5));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(over) << "not while the job holds the device";
  turns.Give(1, 5);
  waiter.join();
  EXPECT_TRUE(over);
}

TEST(DeviceTurnsTest, IdleOnlyWhenNoJobHoldsTheDeviceAndNoneHasForAWhile) {
  DeviceTurns turns;
  // Idle is handed the time, so later moments are passed in as now + quiet instead of slept
  // through.
  const milliseconds quiet(1000);
  EXPECT_TRUE(turns.Idle(steady_clock::now(), quiet));
  ASSERT_TRUE(turns.Take(1, 1));
  // Twice the quiet time ahead and still not idle: a held device is busy however long it has been
  // held.
  EXPECT_FALSE(turns.Idle(steady_clock::now() + quiet * 2, quiet));
  turns.Give(1, 1);
  EXPECT_FALSE(turns.Idle(steady_clock::now(), quiet)) << "just given";
  // The clock is read after Give, so this moment lies at least the full 1000 ms past it.
  EXPECT_TRUE(turns.Idle(steady_clock::now() + quiet, quiet));
}

TEST(DeviceTurnsTest, EachJobStartsOnceOnItsPrinter) {
  DeviceTurns turns;
  EXPECT_TRUE(turns.FirstStart(1, 7));
  EXPECT_FALSE(turns.FirstStart(1, 7)) << "PAPPL's second start of the job";
  EXPECT_TRUE(turns.FirstStart(1, 8));
  EXPECT_TRUE(turns.FirstStart(2, 7)) << "another printer's job 7";
  // Many starts later the first is forgotten; a second start comes within moments.
  for (int job = 100; job < 100 + 5000; ++job) ASSERT_TRUE(turns.FirstStart(3, job));
  // The loop ended with 5099 (100 + 4999), so this asks about the most recent start, which must
  // still be remembered.
  EXPECT_FALSE(turns.FirstStart(3, 5099));
}

}  // namespace
}  // namespace pixspool::printer_app
