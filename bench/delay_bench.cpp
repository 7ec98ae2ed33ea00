// A 200 ms pause on the system clock: its length (the real time per iteration, at most 210 ms on
// a clock of hundredths) and the CPU it costs (a small fraction of that: the wait yields between
// clock readings). Pauses follow each other here, so each starts just after a new hundredth, the
// longest case.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "silent_keyboard.h"
#include "terminal/terminal.h"

namespace {

// Where the sequences go, which Delay never writes.
class Discarded : public pixspool::platform::StandardOutput {
 public:
  void Write(const char*, size_t) override {}
};

void BM_Delay200OnTheSystemClock(benchmark::State& state) {
  pixspool::platform::LocalClock clock;
  pixspool::bench::SilentKeyboard keyboard;  // Delay reads only the clock
  Discarded out;
  pixspool::terminal::Terminal terminal(keyboard, clock, out);
  for (auto _ : state) terminal.Delay(200);
}
BENCHMARK(BM_Delay200OnTheSystemClock)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

}  // namespace
