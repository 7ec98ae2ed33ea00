// The system's clock: the time scale's text, readings at real time and faster, pauses that end.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace pixspool::testing {
namespace {

using platform::LocalClock;

double Seconds(const platform::TimeOfDay& t) {
  return t.hours * 3600 + t.minutes * 60 + t.seconds + t.hundredths / 100.0;
}

// Seconds from `earlier` to `later`, across midnight too.
double SecondsBetween(const platform::TimeOfDay& earlier, const platform::TimeOfDay& later) {
  double d = Seconds(later) - Seconds(earlier);
  // A negative difference means midnight fell between the readings: 23:59:59.50 to 00:00:00.25
  // gives -86399.25, and adding a day's 86400 makes it 0.75. A gap of a day or more loses its
  // whole days.
  return d < 0 ? d + 86400 : d;
}

TEST(TimeScale, TextToScale) {
  struct Case {
    const char* text;
    double scale;
  } cases[] = {
      {"", 1},          {"1", 1},           {"100", 100},     {"2.5", 2.5},   {"1000000", 1000000},
      {"1000001", 1},   {"0.5", 1},         {"0", 1},         {"-5", 1},      {"1e3", 1},
      {"10x", 1},       {".", 1},           {"1.2.3", 1},     {" 10", 1},     {"007", 7},
      {"99999999999999", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(platform::ParseTimeScale(c.text), c.scale) << c.text;
}

TEST(LocalClock, AtRealTimeReadsTheLocalTimeOfDay) {
  platform::LocalClock clock;
  const std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  const platform::TimeOfDay t = clock.Now();
  const double system = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const double apart = Seconds(t) - system;
  // The system's time is taken first and in whole seconds, so the clock may read up to a second
  // more even when both agree. The last two bounds accept readings on either side of midnight,
  // which differ by almost 86400.
  EXPECT_TRUE((apart > -1.5 && apart < 1.5) || apart > 86398 || apart < -86398) << apart;
  EXPECT_LT(t.hundredths, 100);
}

TEST(LocalClock, AScaledClockRunsAsManyTimesAsFast) {
  platform::LocalClock clock(100);
  const platform::TimeOfDay before = clock.Now();
  // The bound below is one hundredth under 50 ms times 100, which leaves room for the reading's
  // step.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // 50 ms of real time are at least 5 s of the clock's.
  EXPECT_GE(SecondsBetween(before, clock.Now()), 4.99);
}

TEST(LocalClock, APauseEndsAtTheNextHundredth) {
  for (double scale : {1.0, 1000.0, platform::kMaxTimeScale}) {
    platform::LocalClock clock(scale);
    const platform::TimeOfDay before = clock.Now();
    clock.PauseUntilNextHundredth();
    const platform::TimeOfDay after = clock.Now();
    // Compared for difference, not order, since a pause across midnight makes the later reading
    // the smaller; at scale 1000 a hundredth lasts only 10 microseconds.
    EXPECT_NE(Seconds(before), Seconds(after)) << scale;
  }
}

TEST(LocalClock, AScaleOutOfRangeIsRealTime) {
  platform::LocalClock clock(0);
  const platform::TimeOfDay before = clock.Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The sleep is 0.03 s at real time; the rest of the bound allows for a late wake-up.
  EXPECT_LT(SecondsBetween(before, clock.Now()), 2.0);
}

}  // namespace
}  // namespace pixspool::testing
