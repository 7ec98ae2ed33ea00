#pragma once
// The local time-of-day clock. Abstract so tests can use a clock that does not wait.
#include <cstdint>
#include <string_view>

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

/// The environment variable that makes the program's clock run faster than real time, so that
/// tests of the whole program do not sit in its pauses.
inline constexpr char kTimeScaleVariable[] = "PIXSPOOL_TIME_SCALE";
/// The greatest time scale taken: a hundredth then lasts 10 ns.
inline constexpr double kMaxTimeScale = 1000000;

/// The time scale `text` gives: a decimal number from 1 to kMaxTimeScale; 1 (real time) for
/// anything else, empty text included.
double ParseTimeScale(std::string_view text);

/// The local clock of the system, running `time_scale` times as fast as real time from the
/// moment it is made: its hundredths last 10 ms / time_scale, and so do its pauses.
class LocalClock final : public Clock {
 public:
  explicit LocalClock(double time_scale = 1);
  TimeOfDay Now() override;
  /// One wake-up per hundredth: a wake-up costs about 10 us, so a wait costs about 0.1% of a
  /// core at real time.
  void PauseUntilNextHundredth() override;

 private:
  /// The clock's reading, in nanoseconds since the epoch, at the real time `real_nanos`.
  long double ScaledNanos(long double real_nanos) const;

  long double scale_;
  long double start_nanos_;  // the real time the clock was made, where both times agree
};

}  // namespace pixspool::platform
