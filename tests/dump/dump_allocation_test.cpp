// The dump works in fixed buffers: once the first band is out, no band or line allocates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/output_file.h"
#include "support/capture_fakes.h"
#include "support/counting_new.h"

namespace pixspool::testing {
namespace {

/// A printer that takes every byte and keeps none.
class NullPrinter : public platform::DosFiles {
 public:
  platform::Status Create(const std::string&, int& handle) override {
    handle = 1;
    return 0;
  }
  platform::Status Write(int, const uint8_t*, size_t) override { return 0; }
  platform::Status Close(int) override { return 0; }
  double FreeKilobytes(const std::string&) override { return 1e9; }
};

/// Notes the allocation count at every read command (reserved up front, so noting allocates
/// nothing).
class AllocationTap : public board::PortBus {
 public:
  AllocationTap() { counts.reserve(4096); }
  uint8_t In(uint16_t port) override { return option.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x57 && (value == 0xA0 || value == 0xB0 || value == 0xB8))
      counts.push_back(allocations.load());
    option.Out(port, value);
  }
  board::EmulatedGraphicsOption option;
  std::vector<long> counts;
};

TEST(AllocationTest, NoBandOrLineAllocates) {
  struct Case {
    bool small, high, sixel;
    size_t reads_per_band;
  } cases[] = {
      {true, true, true, 12},   {true, false, false, 24}, {false, true, true, 6},
      {false, false, true, 12}, {false, true, false, 6},  {true, true, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "small " << c.small << " high " << c.high << " sixel "
                                      << c.sixel);
    FakePlatform platform;
    NullPrinter printer;
    auto tap = std::make_unique<AllocationTap>();
    auto picture = picture::BuiltInPicture(c.high);
    tap->option.Load(*picture);
    rgo::GraphicsOption rgo(*tap);
    dump::DumpPlan plan;
    plan.small_size = c.small;
    plan.high_resolution = c.high;
    plan.protocol = c.sixel ? printer_language::Protocol::kSixelLa50
                            : printer_language::Protocol::kEpsonCorrected;
    run::OutputFile output(printer, "PRN");
    ASSERT_EQ(output.Create(), 0);
    rgo::OptionPlaneSource planes(rgo, c.high);
    dump::NeverStop observer;
    EXPECT_EQ(dump::WriteDump(plan, planes, output, observer).end, dump::DumpEnd::kCompleted);
    const long after = allocations.load();
    ASSERT_GT(tap->counts.size(), 2 * c.reads_per_band);
    // From the start of the second band to the end of the dump.
    EXPECT_EQ(after - tap->counts[c.reads_per_band], 0);
    EXPECT_EQ(output.Close(), 0);
  }
}

}  // namespace
}  // namespace pixspool::testing
