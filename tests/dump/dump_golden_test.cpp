// Every whole dump of the built-in pictures through the option's ports, in all 16 modes, byte for
// byte as the program has always written it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "support/fakes.h"
#include "support/golden_dumps.h"

namespace pixspool::testing {
namespace {

class GoldenDumpTest : public ::testing::TestWithParam<GoldenDump> {};

TEST_P(GoldenDumpTest, ThroughThePortsAsEver) {
  const GoldenDump& g = GetParam();
  FakePlatform platform;
  board::EmulatedGraphicsOption option;
  option.Load(*picture::BuiltInPicture(g.high_picture));
  rgo::GraphicsOption rgo(option);
  rgo::OptionPlaneSource planes(rgo, g.high_resolution);
  const std::string out = Dumped(GoldenPlan(g), planes);
  EXPECT_EQ(out.size(), g.length);
  EXPECT_EQ(Fnv1a(out), g.hash);
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenDumpTest, ::testing::ValuesIn(kGoldenDumps),
                         [](const auto& info) { return GoldenName(info.param); });

}  // namespace
}  // namespace pixspool::testing
