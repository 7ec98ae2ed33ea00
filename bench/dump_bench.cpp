// Whole dumps in-process, with the pauses taken out: a clock that moves on at every reading and
// no keys. Through the emulated option's ports into a printer that only counts bytes or into a
// real file, and from a picture's planes in memory into memory. Reports the time per dump and
// the allocations a dump makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <new>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "dump/plane_source.h"
#include "picture/picture.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/standard_output.h"
#include "rgo/graphics_option.h"
#include "run/output_file.h"
#include "run/progress_observer.h"
#include "silent_keyboard.h"
#include "support/counting_new.h"
#include "terminal/firmware_console.h"
#include "terminal/keyboard.h"
#include "terminal/terminal_console.h"

namespace {

// Each reading moves the time on by one hundredth, so a wait that polls the clock ends after a
// number of readings instead of real time: 200 ms takes about 20 readings.
class RacingClock : public pixspool::platform::Clock {
 public:
  pixspool::platform::TimeOfDay Now() override {
    // The count wraps at 8,640,000 hundredths, one day, which keeps the hours within 0 to 23.
    const long t = hundredths_++ % (86400L * 100);
    pixspool::platform::TimeOfDay r;
    // For example, t = 4,320,123 splits into 12 hours, 0 minutes, 1 second and 23 hundredths.
    r.hours = static_cast<uint8_t>(t / 360000);
    r.minutes = static_cast<uint8_t>(t / 6000 % 60);
    r.seconds = static_cast<uint8_t>(t / 100 % 60);
    r.hundredths = static_cast<uint8_t>(t % 100);
    return r;
  }

 private:
  // Noon, so midnight is 4,320,000 readings away.
  long hundredths_ = 12L * 3600 * 100;
};

using pixspool::bench::SilentKeyboard;

// Accepts everything at once, so the time measured holds no device or file system. The count is
// not reset between dumps and sums over all iterations of a run.
class CountingPrinter : public pixspool::platform::DosFiles {
 public:
  pixspool::platform::Status Create(const std::string&, int& handle) override {
    // One number serves every Create, since Write and Close ignore the handle.
    handle = 1;
    return 0;
  }
  pixspool::platform::Status Write(int, const uint8_t*, size_t count) override {
    bytes += count;
    return 0;
  }
  pixspool::platform::Status Close(int) override { return 0; }
  double FreeKilobytes(const std::string&) override { return 1e9; }
  size_t bytes = 0;
};

// No variable is set.
class EmptyEnvironment : public pixspool::platform::Environment {
 public:
  bool Lookup(const std::string&, std::string&) override { return false; }
};

// Members are built in the order declared, so each one stands after those it is handed: the
// console after the keyboard, the terminal after keyboard, clock and console, the firmware after
// console and terminal. Keep that order when adding or moving members.
struct Bench {
  Bench() : console(keyboard, nullptr, false, false) {}
  EmptyEnvironment environment;
  RacingClock clock;
  SilentKeyboard keyboard;
  CountingPrinter files;
  pixspool::terminal::TerminalConsole console;
  pixspool::board::EmulatedGraphicsOption option;
  pixspool::terminal::Terminal terminal{keyboard, clock, console};
  pixspool::console::Firmware firmware{console, terminal};
  pixspool::rgo::GraphicsOption rgo{option};
};

// Decides which files the dump goes to, the name it opens, and how its bytes are counted
// afterwards.
enum class Destination { kCountingPrinter, kRealFile };

// Shared by the port and memory benchmarks, so equal arguments mean equal plans in both. Fields
// not set here keep the plan's defaults.
pixspool::dump::DumpPlan PlanFor(bool small, bool high, bool sixel) {
  pixspool::dump::DumpPlan plan;
  plan.small_size = small;
  plan.high_resolution = high;
  plan.protocol = sixel ? pixspool::printer_language::Protocol::kSixelLa50
                        : pixspool::printer_language::Protocol::kEpsonCorrected;
  return plan;
}

// Small, medium and Sixel, for instance, give "small medium Sixel".
std::string Label(bool small, bool high, bool sixel) {
  return std::string(small ? "small" : "large") + (high ? " high" : " medium") +
         (sixel ? " Sixel" : " Epson");
}

// The interactive dump through the ports, as the program makes it, with the progress panel.
void DumpThroughPorts(benchmark::State& state, Destination destination) {
  using namespace pixspool;
  // The positions follow ArgNames in the registrations: small, high, sixel.
  const bool small = state.range(0) != 0;
  const bool high = state.range(1) != 0;
  const bool sixel = state.range(2) != 0;
  Bench bench;
  // Must come before any dump: until a picture is loaded the option reports itself absent and its
  // data port answers 0xFF.
  bench.option.Load(*pixspool::picture::BuiltInPicture(high));
  std::string path;
  platform::PosixDosFiles posix_files(bench.environment);
  // The cast gives both branches a common type; the two classes are siblings, and the conditional
  // would not compile without it.
  platform::DosFiles& files = destination == Destination::kRealFile
                                  ? static_cast<platform::DosFiles&>(posix_files)
                                  : bench.files;
  if (destination == Destination::kRealFile) {
    // An unset TMPDIR and an empty one both fall back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pixspool-bench.out";
  }
  const dump::DumpPlan plan = PlanFor(small, high, sixel);
  // Takes the same flag as the loaded picture, so the planes are read at the resolution they were
  // stored in.
  rgo::OptionPlaneSource planes(bench.rgo, high);
  const std::string blank_warning(69, ' ');
  run::ProgressPanelObserver observer(bench.firmware, blank_warning);
  long allocated = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    run::OutputFile output(files, destination == Destination::kRealFile ? path : "PRN");
    if (output.Create() != 0) {
      state.SkipWithError("the output could not be opened");
      return;
    }
    // Read after Create and again before Close, so opening and closing count towards the time but
    // not towards the allocations.
    const long before = pixspool::testing::allocations.load();
    const dump::DumpOutcome outcome = dump::WriteDump(plan, planes, output, observer);
    allocated += pixspool::testing::allocations.load() - before;
    // Close stands first in the test, so it runs even when the dump ended early.
    if (output.Close() != 0 || outcome.end != dump::DumpEnd::kCompleted) {
      state.SkipWithError("the dump failed");
      return;
    }
  }
  if (destination == Destination::kRealFile) {
    // The file's size stands for one dump and is multiplied up to a total, to match the counting
    // printer's running sum. The average below then gives bytes per dump for either destination.
    bytes = static_cast<size_t>(std::filesystem::file_size(path)) * state.iterations();
    std::filesystem::remove(path);
  } else {
    bytes = bench.files.bytes;
  }
  state.SetLabel(Label(small, high, sixel));
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}

void BM_DumpThroughPorts(benchmark::State& state) {
  DumpThroughPorts(state, Destination::kCountingPrinter);
}
BENCHMARK(BM_DumpThroughPorts)
    ->ArgNames({"small", "high", "sixel"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// Differs from BM_DumpThroughPorts only in its destination, so comparing the two shows what a real
// file adds.
void BM_DumpThroughPortsToRealFile(benchmark::State& state) {
  DumpThroughPorts(state, Destination::kRealFile);
}
BENCHMARK(BM_DumpThroughPortsToRealFile)
    ->ArgNames({"small", "high", "sixel"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The converter's road: the picture's planes from memory, no observer, into memory.
void BM_DumpFromMemory(benchmark::State& state) {
  using namespace pixspool;
  const bool small = state.range(0) != 0;
  const bool high = state.range(1) != 0;
  const bool sixel = state.range(2) != 0;
  dump::BitmapPlaneSource planes(*pixspool::picture::BuiltInPicture(high));
  const dump::DumpPlan plan = PlanFor(small, high, sixel);
  printer_language::MemorySink sink;
  // Asked for before the loop, to keep the buffer's growth out of the measured dumps.
  sink.Reserve(256 * 1024);
  dump::NeverStop observer;
  long allocated = 0;
  for (auto _ : state) {
    // Without this the stream would grow with each iteration and the byte counter below would
    // cover them all.
    sink.Clear();
    const long before = pixspool::testing::allocations.load();
    dump::WriteDump(plan, planes, sink, observer);
    allocated += pixspool::testing::allocations.load() - before;
    benchmark::DoNotOptimize(sink.Bytes().data());
  }
  state.SetLabel(Label(small, high, sixel));
  // Not averaged, unlike the port benchmarks' counter: the sink holds the last dump alone.
  state.counters["bytes"] = static_cast<double>(sink.Bytes().size());
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DumpFromMemory)
    ->ArgNames({"small", "high", "sixel"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
