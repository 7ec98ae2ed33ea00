// The built server's jobs started in the order they came: thirteen jobs sent while the first
// waits at a printer that takes no data, then every one started oldest first, each once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/printer_app_server.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::Quote;

/// Waits (at most `seconds`) until `done` holds.
template <typename Done>
bool WaitUntil(Done done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

/// The job numbers in the order the log shows them started.
std::vector<int> StartedJobs(const std::string& log) {
  std::vector<int> started;
  const std::regex start(R"(\[Job (\d+)\] Starting print job\.)");
  for (std::sregex_iterator it(log.begin(), log.end(), start), end; it != end; ++it)
    started.push_back(std::stoi((*it)[1]));
  return started;
}

/// A page of mid grey as a JPEG, which halftoned makes a stream that does not shrink; its path.
std::string GreyPage(const std::filesystem::path& dir) {
  const auto pgm = dir / "grey.pgm";
  std::ofstream(pgm, std::ios::binary)
      << "P5\n1200 1500\n255\n" << std::string(1200 * 1500, static_cast<char>(128));
  const auto jpeg = dir / "grey.jpg";
  EXPECT_EQ(std::system(("cjpeg -grayscale -outfile " + Quote(jpeg.string()) + " " +
                         Quote(pgm.string())).c_str()),
            0);
  return jpeg.string();
}

TEST(JobOrderTest, JobsSentWhileOnePrintsStartInTheOrderTheyCame) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=30"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  // The first job more than the printer's window and the connection's buffers hold, so that it
  // waits at the printer until the others are queued.
  const std::string large = GreyPage(app.Dir());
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

}  // namespace
}  // namespace pixspool::printer_app
