// The CPU a timed pause costs on the system clock: the CPU time per iteration should stay a small
// fraction of its real time (the busy wait yields on every clock reading).
#include <benchmark/benchmark.h>

#include "console/terminal.h"
#include "platform/clock.h"

namespace {

void BM_Delay200OnTheSystemClock(benchmark::State& state) {
  pixspool::platform::InstallClock(&pixspool::platform::PosixClock());
  for (auto _ : state) pixspool::Delay(200);
}
BENCHMARK(BM_Delay200OnTheSystemClock)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

}  // namespace
