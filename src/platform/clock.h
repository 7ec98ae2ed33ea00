#pragma once
// The local time-of-day clock. Abstract so tests can use a clock that does not wait.
#include <cstdint>

namespace pixspool::platform {

/// A reading of the local clock: hours 0-23, minutes 0-59, seconds 0-59, hundredths 0-99.
struct TimeOfDay {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  /// The time of day now. The POSIX clock yields the processor for about a millisecond on each
  /// reading, so that busy-waiting on it costs wall time, not CPU.
  virtual TimeOfDay Now() = 0;
};

Clock& SystemClock();
void InstallClock(Clock* clock);

/// The local clock of the system.
Clock& PosixClock();

}  // namespace pixspool::platform
