// The local time-of-day clock of the system, with hundredths, at real time or faster.
#include "platform/clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace pixspool::platform {
namespace {

// Reads the system's real-time clock and stretches the time passed since a LocalClock was made by
// its scale. Readings and pauses share that mapping: Now splits the scaled time into local time of
// day, while a pause maps the next scaled hundredth back to a real instant and sleeps until it.
constexpr long double kNanosPerHundredth = 10000000;
constexpr long double kNanosPerSecond = 1000000000;
constexpr int kMaxScaleDigits = 12;

long double RealNanos() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long double>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

struct timespec AsTimespec(long double nanos) {
  struct timespec t;
  const long double seconds = std::floor(nanos / kNanosPerSecond);
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>(nanos - seconds * kNanosPerSecond);
  if (t.tv_nsec >= 1000000000L) t.tv_nsec = 999999999L;  // the rounding of a long double
  if (t.tv_nsec < 0) t.tv_nsec = 0;
  return t;
}

}  // namespace

double ParseTimeScale(std::string_view text) {
  if (text.empty() || text.size() > kMaxScaleDigits) return 1;
  double whole = 0, fraction = 0, place = 1;
  bool point = false, digits = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        // For "2.5", `place` becomes 0.1 and `fraction` 0.5, giving 2.5.
        place /= 10;
        fraction += (c - '0') * place;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return 1;
    }
  }
  const double scale = whole + fraction;
  // `digits` turns away a lone "."; "0.5" also gives 1, as the clock never runs slower than real
  // time.
  return digits && scale >= 1 && scale <= kMaxTimeScale ? scale : 1;
}

LocalClock::LocalClock(double time_scale)
    : scale_(time_scale >= 1 && time_scale <= kMaxTimeScale ? time_scale : 1),
      start_nanos_(RealNanos()) {}

long double LocalClock::ScaledNanos(long double real_nanos) const {
  // At scale 10, 2 s of real time after the start reads as 20 s after it.
  return start_nanos_ + (real_nanos - start_nanos_) * scale_;
}

TimeOfDay LocalClock::Now() {
  const struct timespec now = AsTimespec(ScaledNanos(RealNanos()));
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  TimeOfDay t;
  t.hours = static_cast<uint8_t>(local.tm_hour);
  t.minutes = static_cast<uint8_t>(local.tm_min);
  t.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second
  t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000L);
  return t;
}

void LocalClock::PauseUntilNextHundredth() {
  const long double scaled = ScaledNanos(RealNanos());
  // Adding 1 after the floor gives a strictly later hundredth, even when the reading lies exactly
  // on one.
  const long double next = (std::floor(scaled / kNanosPerHundredth) + 1) * kNanosPerHundredth;
  // The inverse of ScaledNanos, rounded up so as not to wake before the hundredth begins.
  const struct timespec wake = AsTimespec(std::ceil(start_nanos_ + (next - start_nanos_) / scale_));
  // The wake time is absolute, so sleeping again after a signal does not lengthen the pause.
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

}  // namespace pixspool::platform
