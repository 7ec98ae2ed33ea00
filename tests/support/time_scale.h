#pragma once
// How fast the built program's clock runs in the tests that start it (PIXSPOOL_TIME_SCALE), so
// that they do not sit in its pauses.
#include "platform/clock.h"

namespace pixspool::testing {

using platform::kTimeScaleVariable;
/// For a run that nothing watches as it goes: a 2.5 s hold lasts 2.5 ms.
inline constexpr char kUnwatchedTimeScale[] = "1000";
/// For a run a test watches or types into as it goes: a band's 200 ms pause for keys lasts 20 ms
/// and a 2.5 s hold a quarter of a second, long enough to be seen on a terminal's screen.
inline constexpr char kWatchedTimeScale[] = "10";
/// Real time: for the runs whose time is the point.
inline constexpr char kRealTimeScale[] = "1";

}  // namespace pixspool::testing
