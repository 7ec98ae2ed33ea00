// Every whole dump of the built-in pictures, in all 16 modes, byte for byte as the program has
// always written it; and the same dump from the picture's planes in memory as through the ports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/dump.h"
#include "capture/plane_source.h"
#include "board/emulated_option.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "support/fakes.h"
#include "support/golden_dumps.h"

namespace pixspool::testing {
namespace {

std::string Dumped(const DumpPlan& plan, PlaneSource& planes) {
  MemorySink sink;
  NeverStop observer;
  EXPECT_EQ(WriteDump(plan, planes, sink, observer).end, DumpEnd::kCompleted);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

class GoldenDumpTest : public ::testing::TestWithParam<GoldenDump> {};

TEST_P(GoldenDumpTest, ThroughThePortsAsEver) {
  const GoldenDump& g = GetParam();
  FakePlatform platform;
  platform::EmulatedGraphicsOption option;
  option.Load(*platform::BuiltInPicture(g.high_picture));
  GraphicsOption rgo(option);
  DumpPlan plan;
  plan.high_resolution = g.high_resolution;
  plan.small_size = g.small_size;
  plan.protocol = g.protocol;
  OptionPlaneSource planes(rgo, g.high_resolution);
  const std::string out = Dumped(plan, planes);
  EXPECT_EQ(out.size(), g.length);
  EXPECT_EQ(Fnv1a(out), g.hash);
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenDumpTest, ::testing::ValuesIn(kGoldenDumps),
                         [](const auto& info) { return GoldenName(info.param); });

// The 16 modes of the pictures read at their own resolution.
std::vector<GoldenDump> ReadAtTheirOwnResolution() {
  std::vector<GoldenDump> cases;
  for (const GoldenDump& g : kGoldenDumps)
    if (g.high_picture == g.high_resolution) cases.push_back(g);
  return cases;
}

class MemoryPlanesTest : public ::testing::TestWithParam<GoldenDump> {};

// A picture's planes from memory give the same dump as the option read through its ports.
TEST_P(MemoryPlanesTest, SameDumpAsThroughThePorts) {
  const GoldenDump& g = GetParam();
  DumpPlan plan;
  plan.high_resolution = g.high_resolution;
  plan.small_size = g.small_size;
  plan.protocol = g.protocol;
  BitmapPlaneSource planes(*platform::BuiltInPicture(g.high_picture));
  const std::string out = Dumped(plan, planes);
  EXPECT_EQ(out.size(), g.length);
  EXPECT_EQ(Fnv1a(out), g.hash);
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoryPlanesTest, ::testing::ValuesIn(ReadAtTheirOwnResolution()),
                         [](const auto& info) { return GoldenName(info.param); });

}  // namespace
}  // namespace pixspool::testing
