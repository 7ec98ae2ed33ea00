// PWG raster documents through each driver's raster callbacks to a stand-in printer: the pages'
// marks at their places and sizes, a job cancelled mid-page ended well, a printer that stops
// taking data shown as the printer's state.
#include "printer_app/raster_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::MarkBox;
using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;
using testing::Rectangle;

class RasterJobTest : public ::testing::TestWithParam<testing::PrinterCase> {};

TEST_P(RasterJobTest, TwoPagePwgRasterPrintsItsMarksInPlace) {
  const testing::PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", printer.driver, listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1, 1, 2, 1}}, {{4, 5, 1, 3}}};
  const std::string pwg = testing::PwgRaster(testing::LetterDocument(pages), printer.across, printer.down, app.Dir());
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(app.Ipptool("p", "-f " + Quote(pwg) + " " + Quote(testing::PrintJobTest(app.Dir())), &output),
            0)
      << output;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  std::printf("%s: Print-Job to the last byte at the printer: %lld ms, %zu bytes\n",
              printer.driver, static_cast<long long>(took.count()), streams[0].size());
  ::testing::Test::RecordProperty(std::string(printer.driver) + " Print-Job to last byte (ms)",
                                  std::to_string(took.count()));
  const std::vector<std::string> printed = testing::SplitPages(streams[0], IsSixel(printer.protocol));
  ASSERT_EQ(printed.size(), 2u);
  for (size_t i = 0; i < printed.size(); ++i) {
    const std::optional<MarkBox> box =
        testing::RenderedMarks(printed[i], printer.render_as, printer.protocol, app.Dir());
    ASSERT_TRUE(box.has_value()) << "page " << i + 1 << " does not render";
    const Rectangle& want = pages[i][0];
    EXPECT_TRUE(testing::AtItsPlace(*box, want.left, want.top, want.width, want.height)) << "page " << i + 1;
  }
}

TEST(RasterJobGridTest, RasterAtAnotherResolutionPrintsAtThePrintersGrid) {
  // 72 x 144 dots per inch for the LA100's 180 x 72: columns repeated, rows averaged in pairs.
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la100", listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1.5, 2, 3, 0.5}}};
  const std::string pwg = testing::PwgRaster(testing::LetterDocument(pages), 72, 144, app.Dir());
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(pwg), &out), 0) << out;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto box = testing::RenderedMarks(streams[0], "la100", Protocol::kSixelLa100, app.Dir());
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(testing::AtItsPlace(*box, 1.5, 2, 3, 0.5));
}

INSTANTIATE_TEST_SUITE_P(Printers, RasterJobTest, ::testing::ValuesIn(testing::kPagePrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// Waits (at most `seconds`) until `done` holds.
template <typename Done>
bool WaitUntil(Done done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(RasterJobStallTest, AStalledPrinterIsOfflineAndACancelledJobEndsItsStreamWell) {
  // The printer's time limit: 1 second without taking data.
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la50", listener.DeviceUri()), "");
  // Grey pages: halftoned, every band full of dots, some 9 MB of Sixel, far more than the
  // sockets between the application and the printer hold (up to 4 MB).
  constexpr size_t kPages = 64;
  const std::string pwg =
      testing::PwgRaster(testing::LetterDocument(std::vector<std::vector<Rectangle>>(kPages), 0.5),
                         testing::kPagePrinters[0].across, testing::kPagePrinters[0].down, app.Dir());
  std::string out;
  listener.SetReading(false);  // from the start: the first page does not fit in the sockets
  // PAPPL prints raster as it comes, so the document's upload waits while the printer does.
  struct Submit {
    std::thread thread;
    testing::StallingListener& listener;
    ~Submit() {  // also when a check fails: the printer takes the rest and the upload ends
      listener.SetReading(true);
      if (thread.joinable()) thread.join();
    }
  } submit{std::thread([&] { app.Command("submit -d p " + Quote(pwg)); }), listener};
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") != std::string::npos;
  }, 10)) << out << app.Log().substr(app.Log().size() > 3000 ? app.Log().size() - 3000 : 0);
  ASSERT_EQ(app.Command("cancel -d p", &out), 0) << out;
  listener.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return listener.Ended().size() == 1; })) << app.Log();
  submit.thread.join();
  const std::string stream = listener.Ended()[0];
  EXPECT_EQ(stream.substr(stream.size() - 3), "\033\\\f") << "graphics left, the page fed";
  EXPECT_EQ(Count(stream, "\033Pq"), Count(stream, "\033\\")) << "every page ended";
  EXPECT_LT(Count(stream, "\f"), kPages) << "the job stopped early";
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") == std::string::npos;
  })) << out;
  ASSERT_EQ(app.Command("jobs -d p", &out), 0);
  EXPECT_NE(out.find("canceled"), std::string::npos) << out;
}

}  // namespace
}  // namespace pixspool::printer_app
