// The printer default `|lp -o raw` against a real print queue: a raw queue of a private cupsd,
// the system default, delivers to the printer exactly the dump the program writes to a file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/private_cupsd.h"
#include "support/time_scale.h"
#include "support/tmux_session.h"

namespace pixspool {
namespace {

using testing::PrinterListener;
using testing::PrivateCupsd;
using testing::Quote;
using testing::TmuxSession;
using testing::kTimeScaleVariable;
using testing::kUnwatchedTimeScale;

struct RawCase {
  const char* name;
  const char* options;  // the dump's options, without a destination
  const char* file;     // the name the file dump is written under
};

void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

class RawQueueTest : public ::testing::TestWithParam<RawCase> {};

// The command line of the program with `args`, the built-in picture, the default colours and
// the default printer.
std::string Pixspool(const std::string& args) {
  return "env -u PIXSHADE -u PIXSPOOL_PICTURE -u PIXSPOOL_PRINTER " +
         std::string(platform::kTimeScaleVariable) + "=" + kUnwatchedTimeScale + " " +
         Quote(PIXSPOOL_BINARY) + " " + args;
}

TEST_P(RawQueueTest, DefaultQueueReceivesTheFileDump) {
  const RawCase& c = GetParam();
  ASSERT_TRUE(TmuxSession::Available()) << "tmux is missing: scripts/setup-debian --test";
  PrinterListener printer;
  ASSERT_TRUE(printer.Ok()) << printer.Error();
  PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddQueue("rainbow", printer.DeviceUri(), "", true), "");

  // Both runs at once; nothing watches them, so their pauses for keys are short.
  TmuxSession to_queue(std::string("raw-queue-") + c.name);
  TmuxSession to_file(std::string("raw-file-") + c.name);
  ASSERT_TRUE(to_queue.Ok() && to_file.Ok());
  ASSERT_TRUE(to_queue.Start(cupsd.ClientEnvironment() +
                             Pixspool(std::string("-g ") + c.options)));
  ASSERT_TRUE(to_file.Start(Pixspool(std::string("-g ") + c.options + " -f" + c.file)));
  ASSERT_EQ(to_queue.WaitForStatus(180), 0) << to_queue.Pane();
  ASSERT_EQ(to_file.WaitForStatus(180), 0) << to_file.Pane();
  const std::string dump = testing::ReadFile(to_file.Work() / c.file);
  ASSERT_GT(dump.size(), 1000u);

  const std::vector<testing::CupsJob> jobs = cupsd.WaitForJobsToEnd(1);
  ASSERT_EQ(jobs.size(), 1u) << cupsd.ErrorLog();
  EXPECT_EQ(jobs[0].queue, "rainbow");
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << cupsd.ErrorLog();
  const std::vector<std::string> received = printer.WaitForConnections(1);
  ASSERT_EQ(received.size(), 1u) << cupsd.ErrorLog();
  EXPECT_EQ(received[0].size(), dump.size());
  EXPECT_TRUE(received[0] == dump) << "the printer received other bytes than the file holds";
  EXPECT_EQ(printer.Accepted(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dumps, RawQueueTest,
                         ::testing::Values(RawCase{"SmallSixel", "", "OUT.SIX"},
                                           RawCase{"LargeEpson", "-sl -e", "OUT.EPS"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixspool
