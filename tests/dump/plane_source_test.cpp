// The planes of a picture held in memory: the same whole dumps, byte for byte, as the option read
// through its ports.
#include "dump/plane_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/golden_dumps.h"

namespace pixspool::testing {
namespace {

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
  dump::BitmapPlaneSource planes(*picture::BuiltInPicture(g.high_picture));
  const std::string out = Dumped(GoldenPlan(g), planes);
  EXPECT_EQ(out.size(), g.length);
  EXPECT_EQ(Fnv1a(out), g.hash);
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoryPlanesTest, ::testing::ValuesIn(ReadAtTheirOwnResolution()),
                         [](const auto& info) { return GoldenName(info.param); });

}  // namespace
}  // namespace pixspool::testing
