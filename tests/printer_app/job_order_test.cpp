// The built server's jobs started in the order they came: thirteen jobs sent while the first
// waits at a printer that takes no data, then every one started oldest first, each once; a job a
// user held, one cancelled while it waits and one cancelled while its printer is off hold up
// none of those after it; the server stops at once with jobs waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_port.h"
#include "support/printer_app_server.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::WaitUntil;
using testing::Quote;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// The job numbers in the order the log shows them started.
std::vector<int> StartedJobs(const std::string& log) {
  std::vector<int> started;
  const std::regex start(R"(\[Job (\d+)\] Starting print job\.)");
  for (std::sregex_iterator it(log.begin(), log.end(), start), end; it != end; ++it)
    started.push_back(std::stoi((*it)[1]));
  return started;
}

TEST(JobOrderTest, JobsSentWhileOnePrintsStartInTheOrderTheyCame) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=30"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  // The first job more than the printer's window and the connection's buffers hold, so that it
  // waits at the printer until the others are queued.
  const std::string large = testing::GreyPage(app.Dir());
  const std::string small = testing::Picture(120, 60, 30, 15, 60, 30, true, app.Dir());
  printer.SetReading(false);
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(large), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return StartedJobs(app.Log()).size() == 1; }, 10)) << app.Log();
  constexpr int kQueued = 13;
  for (int i = 0; i < kQueued; ++i)
    ASSERT_EQ(app.Command("submit -d p " + Quote(small), &out), 0) << out;
  printer.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return StartedJobs(app.Log()).size() >= kQueued + 1; }, 60))
      << app.Log();
  // Every job ended: none still held or pending.
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("jobs -d p", &out);
    return out.find("pending") == std::string::npos && out.find("held") == std::string::npos &&
           out.find("processing") == std::string::npos;
  }, 60)) << out;
  const std::vector<int> started = StartedJobs(app.Log());
  std::vector<int> expected;
  for (int i = 0; i <= kQueued; ++i) expected.push_back(started.front() + i);
  EXPECT_EQ(started, expected);
  std::string order;
  for (int id : started) order += " " + std::to_string(id);
  std::printf("jobs started in the order:%s\n", order.c_str());
}

TEST(JobOrderTest, AJobCancelledBeforeItsDeviceOpenedHoldsUpNoneAfterIt) {
  // A printer that is off: PAPPL tries to open its device every five seconds while the job
  // waits, and a job cancelled meanwhile ends without its turn at the device, so nothing of the
  // job's own lets the next one go.
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  const int off = testing::FreeLoopbackPort();
  ASSERT_NE(off, 0);
  ASSERT_EQ(app.AddPrinter("off", "la50", "socket://127.0.0.1:" + std::to_string(off)), "");
  const std::string small = testing::Picture(120, 60, 30, 15, 60, 30, true, app.Dir());
  std::string out;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(app.Command("submit -d off " + Quote(small), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return StartedJobs(app.Log()).size() == 1; }, 10)) << app.Log();
  ASSERT_EQ(app.Command("cancel -d off -j 1", &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return StartedJobs(app.Log()).size() == 2; }, 15)) << app.Log();
  EXPECT_EQ(StartedJobs(app.Log()), (std::vector<int>{1, 2}));
  // PAPPL's stop waits for a job still trying to open its device: both ended first.
  for (const char* job : {"3", "2"})
    ASSERT_EQ(app.Command(std::string("cancel -d off -j ") + job, &out), 0) << out;
  EXPECT_TRUE(WaitUntil([&] {
    app.Command("jobs -d off", &out);
    return out.find("canceled") != std::string::npos && out.find("pending") == std::string::npos &&
           out.find("processing") == std::string::npos;
  }, 10)) << out;
}

/// A server with one printer that takes no data, its first job waiting there (job 1, more than
/// the printer's window and the connection's buffers hold), and jobs sent behind it.
class JobLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.Ok()) << app_.Error();
    ASSERT_EQ(app_.AddPrinter("p", "la50", printer_.DeviceUri()), "");
    small_ = testing::Picture(120, 60, 30, 15, 60, 30, true, app_.Dir());
    printer_.SetReading(false);
    std::string out;
    ASSERT_EQ(app_.Command("submit -d p " + Quote(testing::GreyPage(app_.Dir())), &out), 0) << out;
    ASSERT_TRUE(WaitUntil([&] { return StartedJobs(app_.Log()).size() == 1; }, 10)) << app_.Log();
  }

  /// Runs one IPP operation on job `job_id` (and the document `file`, if not empty) with the
  /// operation's attributes `attributes` and the job's `job_attributes` (ipptool's ATTR lines);
  /// true when it succeeds and its `expect` lines hold.
  bool Ipp(const std::string& operation, int job_id, const std::string& attributes = "",
           const std::string& file = "", const std::string& job_attributes = "",
           const std::string& expect = "") {
    const auto test = app_.Dir() / "operation.test";
    std::ofstream(test) << "{\n OPERATION " << operation << "\n GROUP operation-attributes-tag\n"
                        << " ATTR charset attributes-charset utf-8\n"
                        << " ATTR naturalLanguage attributes-natural-language en\n"
                        << " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                        << (job_id > 0 ? " ATTR integer job-id " + std::to_string(job_id) + "\n" : "")
                        << attributes
                        << (job_attributes.empty() ? "" : " GROUP job-attributes-tag\n" + job_attributes)
                        << (file.empty() ? "" : " FILE " + file + "\n")
                        << " STATUS successful-ok\n" << expect << "}\n";
    std::string out;
    return app_.Ipptool("p", Quote(test.string()), &out) == 0;
  }
  /// Sends a small picture; with `hold`, held by its sender (job-hold-until indefinite).
  bool Send(bool hold = false) {
    return Ipp("Print-Job", 0, " ATTR mimeMediaType document-format image/jpeg\n", small_,
               hold ? " ATTR keyword job-hold-until indefinite\n" : "");
  }
  /// True when job `job_id` is in IPP job state `state` (3 pending ... 9 completed).
  bool InState(int job_id, int state) {
    return Ipp("Get-Job-Attributes", job_id, "", "", "",
               " EXPECT job-state WITH-VALUE " + std::to_string(state) + "\n");
  }
  /// The printer's jobs and their states, as the jobs sub-command lists them.
  std::string Jobs() {
    std::string out;
    app_.Command("jobs -d p", &out);
    return out;
  }
  /// True when none of the printer's jobs is pending or printing (held ones may be left).
  bool NoneInLine() {
    std::istringstream lines(Jobs());
    for (std::string id, state, rest; lines >> id >> state && std::getline(lines, rest);)
      if (state == "pending" || state == "processing") return false;
    return true;
  }

  PrinterAppServer app_{{"PIXSPOOL_PRINTER_TIMEOUT=2"}};
  testing::StallingListener printer_;
  std::string small_;
};

constexpr int kHeld = 4, kCanceled = 7, kCompleted = 9;

TEST_F(JobLineTest, AJobAUserHeldAndOneCancelledWhileItWaitsHoldUpNoneAfterThem) {
  ASSERT_TRUE(Send());                                            // job 2
  ASSERT_TRUE(Send(/*hold=*/true));                               // job 3
  ASSERT_TRUE(Send());                                            // job 4
  ASSERT_TRUE(Send());                                            // job 5
  ASSERT_TRUE(Ipp("Cancel-Job", 4));
  printer_.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return InState(5, kCompleted) && NoneInLine(); }, 60)) << Jobs();
  EXPECT_EQ(StartedJobs(app_.Log()), (std::vector<int>{1, 2, 5}));
  EXPECT_TRUE(InState(4, kCanceled));
  // The user's hold outlasts the jobs after it, and a job sent now goes by it.
  EXPECT_TRUE(InState(3, kHeld));
  ASSERT_TRUE(Send());                                            // job 6
  ASSERT_TRUE(WaitUntil([&] { return InState(6, kCompleted); }, 30)) << app_.Log();
  EXPECT_TRUE(InState(3, kHeld));
  ASSERT_TRUE(Ipp("Release-Job", 3));
  ASSERT_TRUE(WaitUntil([&] { return InState(3, kCompleted); }, 30)) << app_.Log();
  EXPECT_EQ(StartedJobs(app_.Log()), (std::vector<int>{1, 2, 5, 6, 3}));
}

TEST_F(JobLineTest, TheServerStopsAtOnceWithJobsWaiting) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Send());
  // Shown offline once the printer's time limit has passed: by then the server's timer has run,
  // which is where it starts watching for the stop signal.
  ASSERT_TRUE(WaitUntil([&] {
    std::string out;
    app_.Command("status -d p", &out);
    return out.find("offline") != std::string::npos;
  }, 10));
  const auto start = steady_clock::now();
  app_.Stop();
  const auto stop_ms = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
  std::printf("SIGTERM with four jobs waiting behind one at a printer that takes no data: stopped "
              "in %lld ms\n", static_cast<long long>(stop_ms));
  EXPECT_LT(stop_ms, 10000);
}

}  // namespace
}  // namespace pixspool::printer_app
