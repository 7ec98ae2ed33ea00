// Whole dumps in-process, with the pauses taken out: a clock that moves on at every reading, no
// keys, and a printer that only counts bytes. Reports the time per picture and the allocations a
// dump makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "capture/epson_encoder.h"
#include "capture/large_scan.h"
#include "capture/small_scan.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/emulated_option.h"
#include "platform/firmware_console.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/process.h"
#include "platform/terminal_console.h"
#include "run/output_file.h"
#include "run/run_sequence.h"
#include "run/settings.h"
#include "support/counting_new.h"

namespace {


class RacingClock : public pixspool::platform::Clock {
 public:
  pixspool::platform::TimeOfDay Now() override {
    const long t = hundredths_++ % (86400L * 100);
    pixspool::platform::TimeOfDay r;
    r.hours = static_cast<uint8_t>(t / 360000);
    r.minutes = static_cast<uint8_t>(t / 6000 % 60);
    r.seconds = static_cast<uint8_t>(t / 100 % 60);
    r.hundredths = static_cast<uint8_t>(t % 100);
    return r;
  }

 private:
  long hundredths_ = 12L * 3600 * 100;
};

class SilentKeyboard : public pixspool::platform::Keyboard {
 public:
  bool ByteWaiting() override { return false; }
  bool WaitForByte(int) override { return false; }
  int ReadByte() override { return -1; }
  void DiscardWaiting() override {}
  bool InputEnded() override { return true; }
  size_t ReadLine(char*, size_t) override { return 0; }
};

class CountingPrinter : public pixspool::platform::DosFiles {
 public:
  pixspool::platform::IoResult Create(const std::string&, int& handle) override {
    handle = 1;
    return 0;
  }
  pixspool::platform::IoResult Write(int, const uint8_t*, size_t count) override {
    bytes += count;
    return 0;
  }
  pixspool::platform::IoResult Close(int) override { return 0; }
  double FreeKilobytes(const std::string&) override { return 1e9; }
  size_t bytes = 0;
};

struct Bench {
  Bench() : console(keyboard, nullptr, false, false) {
    pixspool::platform::InstallClock(&clock);
    pixspool::platform::InstallKeyboard(&keyboard);
    pixspool::platform::InstallFiles(&files);
    pixspool::platform::InstallFirmwareConsole(&console);
    pixspool::platform::InstallStdout(&console);
    pixspool::platform::InstallPorts(&option);
  }
  RacingClock clock;
  SilentKeyboard keyboard;
  CountingPrinter files;
  pixspool::platform::TerminalConsole console;
  pixspool::platform::EmulatedGraphicsOption option;
};

void BM_Dump(benchmark::State& state) {
  using namespace pixspool;
  const bool small = state.range(0) != 0;
  const bool high = state.range(1) != 0;
  const bool sixel = state.range(2) != 0;
  Bench bench;
  auto picture = std::make_unique<platform::Picture>();
  if (high)
    platform::BuiltInHighPicture(*picture);
  else
    platform::BuiltInMediumPicture(*picture);
  bench.option.Load(*picture);
  DumpSettings = DumpSettingsRecord{};
  DumpSettings.SmallSize = small;
  DumpSettings.HighResolution = high;
  DumpSettings.SixelProtocol = sixel;
  for (int i = 0; i < 16; ++i) ColourSelection[i] = i != 0;
  ResolutionShift = high ? 2 : 1;
  FillEpsonCodeTable();
  BindOutputFile("PRN");
  if (CreateOutputFile() != 0) {
    state.SkipWithError("the printer could not be opened");
    return;
  }
  long allocated = 0;
  for (auto _ : state) {
    const long before = pixspool::testing::allocations.load();
    if (small)
      ScanSmall();
    else
      ScanLarge();
    allocated += pixspool::testing::allocations.load() - before;
  }
  CloseOutputFile();
  state.SetLabel(std::string(small ? "small" : "large") + (high ? " high" : " medium") +
                 (sixel ? " Sixel" : " Epson"));
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bench.files.bytes),
                                               benchmark::Counter::kAvgIterations);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Dump)
    ->ArgNames({"small", "high", "sixel"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

