// A 200 ms pause on the system clock: its length (the real time per iteration, at most 210 ms on
// a clock of hundredths) and the CPU it costs (a small fraction of that: the wait yields between
// clock readings). Pauses follow each other here, so each starts just after a new hundredth, the
// longest case.
#include <benchmark/benchmark.h>

#include "console/terminal.h"
#include "platform/clock.h"

namespace {

void BM_Delay200OnTheSystemClock(benchmark::State& state) {
  pixspool::platform::InstallClock(&pixspool::platform::PosixClock());
  for (auto _ : state) pixspool::Delay(200);
}
BENCHMARK(BM_Delay200OnTheSystemClock)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

}  // namespace
