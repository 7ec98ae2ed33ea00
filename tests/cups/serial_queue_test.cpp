// CUPS's own serial backend on the pseudo-terminal printer: a queue made as the docs say, with
// our PPD, delivers pixprint's stream unchanged; a raw queue delivers LF as LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/private_cupsd.h"
#include "support/pty_printer.h"

namespace pixspool {
namespace {

using testing::CupsJob;
using testing::PrivateCupsd;
using testing::PtyPrinter;
using testing::Quote;

// Prints one picture and one short text through two queues of a private cupsd, each on its own
// pseudo-terminal, and compares the arriving bytes exactly. The expected picture stream comes from
// running pixprint directly on the same picture, so no stored bytes are needed. Both jobs must end
// before their states and then the received bytes are judged, and a backend that refuses the
// pseudo-terminal leads to a skip.
constexpr char kSerialBackend[] = "/usr/lib/cups/backend/serial";
const std::string kPicture = PIXSPOOL_SOURCE_DIR "/docs/options-screen.png";

TEST(SerialQueueTest, CupssSerialBackendDeliversTheStreamUnchanged) {
  if (!std::filesystem::exists(kSerialBackend)) GTEST_SKIP() << "no " << kSerialBackend;
  PtyPrinter printer(4'000'000), raw_printer(4'000'000);
  ASSERT_TRUE(printer.Ok() && raw_printer.Ok());
  PrivateCupsd cupsd({PIXSPOOL_FILTER});
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddQueue("la100",
                           "serial:" + printer.LinePath() + "?baud=9600+bits=8+parity=none+flow=soft",
                           std::string(PIXSPOOL_PPD_DIR) + "/pixla100.ppd"),
            "");
  ASSERT_EQ(cupsd.AddQueue("raw", "serial:" + raw_printer.LinePath() + "?baud=9600+flow=soft", ""),
            "");
  const std::string stream = testing::Run(Quote(PIXPRINT_BINARY) + " --printer la100 " + Quote(kPicture));
  // Two empty streams would compare equal further down, so a run of pixprint that produced next to
  // nothing has to stop the test here.
  ASSERT_GT(stream.size(), 1000u);
  const auto text = cupsd.Dir() / "text.prn";
  // A bare LF, a CR LF and a form feed, 12 bytes in all. If the line turned LF into CR LF on
  // output, the printer would receive more.
  const std::string lines = "line\nline\r\n\f";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before lp reads it.
  std::ofstream(text, std::ios::binary) << lines;

  std::string said;
  ASSERT_EQ(cupsd.Client("lp -d la100 " + Quote(kPicture), &said), 0) << said;
  ASSERT_EQ(cupsd.Client("lp -d raw -o raw " + Quote(text.string()), &said), 0) << said;
  const std::vector<CupsJob> jobs = cupsd.WaitForJobsToEnd(2);
  ASSERT_EQ(jobs.size(), 2u);
  const std::string log = cupsd.ErrorLog();
  // Both conditions are needed for the skip: a failed job whose log does not mention the serial
  // port falls through to the expectations below.
  if (jobs[0].state != IPP_JSTATE_COMPLETED && log.find("serial port") != std::string::npos)
    GTEST_SKIP() << "CUPS's serial backend refuses the pseudo-terminal:\n" << log;
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << log;
  EXPECT_EQ(jobs[1].state, IPP_JSTATE_COMPLETED) << log;
  ASSERT_TRUE(printer.WaitForBytes(stream.size(), 30)) << printer.ReceivedCount() << "\n" << log;
  EXPECT_TRUE(printer.Received() == stream) << "the printer received other bytes than pixprint writes";
  EXPECT_EQ(printer.Overrun(), 0u);
  ASSERT_TRUE(raw_printer.WaitForBytes(lines.size(), 30)) << raw_printer.Received();
  EXPECT_EQ(raw_printer.Received(), lines);
}

}  // namespace
}  // namespace pixspool
