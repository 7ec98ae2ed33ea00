// The local time-of-day clock of the system.
#include "platform/clock.h"

#include <ctime>

namespace pixspool::platform {
namespace {

constexpr long kNanosPerHundredth = 10000000;
constexpr long kMinPauseNanos = 1000000;

class LocalClock final : public Clock {
 public:
  TimeOfDay Now() override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    TimeOfDay t;
    t.hours = static_cast<uint8_t>(local.tm_hour);
    t.minutes = static_cast<uint8_t>(local.tm_min);
    t.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second
    t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
    // The program busy-waits on this clock; yielding here makes its pauses cost wall time, not
    // CPU. No reading can differ before the next hundredth, so the pause lasts until then (at
    // least a millisecond): a wake-up costs about 10 us, and a thousand of them a second would
    // already take 1% of a core.
    long to_next = kNanosPerHundredth - now.tv_nsec % kNanosPerHundredth;
    struct timespec pause = {0, to_next < kMinPauseNanos ? kMinPauseNanos : to_next};
    nanosleep(&pause, nullptr);
    return t;
  }
};

}  // namespace

Clock& PosixClock() {
  static LocalClock clock;
  return clock;
}

}  // namespace pixspool::platform
