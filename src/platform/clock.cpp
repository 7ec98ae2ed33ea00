// The local time-of-day clock of the system, with hundredths.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace pixspool::platform {
namespace {

constexpr long kNanosPerHundredth = 10000000;
constexpr long kNanosPerSecond = 1000000000;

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
    t.hundredths = static_cast<uint8_t>(now.tv_nsec / kNanosPerHundredth);
    return t;
  }

  // One wake-up per hundredth: a wake-up costs about 10 us, so a wait costs about 0.1% of a core.
  void PauseUntilNextHundredth() override {
    struct timespec wake;
    clock_gettime(CLOCK_REALTIME, &wake);
    wake.tv_nsec = (wake.tv_nsec / kNanosPerHundredth + 1) * kNanosPerHundredth;
    if (wake.tv_nsec >= kNanosPerSecond) {
      wake.tv_nsec -= kNanosPerSecond;
      ++wake.tv_sec;
    }
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
};

}  // namespace

Clock& PosixClock() {
  static LocalClock clock;
  return clock;
}

}  // namespace pixspool::platform
