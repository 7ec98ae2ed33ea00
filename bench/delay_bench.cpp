// A 200 ms pause on the system clock: its length (the real time per iteration, at most 210 ms on
// a clock of hundredths) and the CPU it costs (a small fraction of that: the wait yields between
// clock readings). Pauses follow each other here, so each starts just after a new hundredth, the
// longest case.
#include <benchmark/benchmark.h>

#include "console/terminal.h"
#include "platform/clock.h"

namespace {

// Delay reads only the clock.
class NoKeys : public pixspool::platform::Keyboard {
 public:
  bool ByteWaiting() override { return false; }
  bool WaitForByte(int) override { return false; }
  bool WaitForInput() override { return false; }
  int ReadByte() override { return -1; }
  bool InputEnded() override { return true; }
  size_t ReadLine(pixspool::platform::StandardOutput&, char*, size_t) override { return 0; }
};

class Discarded : public pixspool::platform::StandardOutput {
 public:
  void Write(const char*, size_t) override {}
};

void BM_Delay200OnTheSystemClock(benchmark::State& state) {
  pixspool::platform::LocalClock clock;
  NoKeys keyboard;
  Discarded out;
  pixspool::Terminal terminal(keyboard, clock, out);
  for (auto _ : state) terminal.Delay(200);
}
BENCHMARK(BM_Delay200OnTheSystemClock)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

}  // namespace
