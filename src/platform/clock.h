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
  /// The time of day now, at once.
  virtual TimeOfDay Now() = 0;
  /// Yields the processor until a reading can differ from the last one (the next hundredth), so
  /// that a wait on the clock costs wall time, not CPU. A clock that never waits does nothing.
  virtual void PauseUntilNextHundredth() {}
};

/// The installed clock; main installs PosixClock.
Clock& SystemClock();
/// Makes `clock` the one SystemClock returns.
void InstallClock(Clock* clock);

/// The local clock of the system.
Clock& PosixClock();

}  // namespace pixspool::platform
