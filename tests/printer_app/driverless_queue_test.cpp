// A driverless CUPS queue (lpadmin -m everywhere) on a private cupsd, printing a two-page PDF
// through the application to a stand-in printer: the pages rendered back with their marks; and a
// job of two documents printing both. CUPS sends Apple raster, whose resolutions are square
// (144 x 144 for the LA50's 144 x 72 grid).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::PrivateCupsd;
using testing::Quote;
using testing::Rectangle;

TEST(DriverlessQueueTest, ATwoPagePdfPrintsThroughTheApplication) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("dec", "la50", listener.DeviceUri()), "");
  PrivateCupsd cupsd({}, /*system_filters=*/true);  // CUPS's PDF filters
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddEverywhereQueue("Q", app.PrinterUri("dec")), "");
  std::string output;
  const std::vector<std::vector<Rectangle>> pages = {{{1, 1, 2, 1}}, {{4, 5, 1, 3}}};
  const std::string pdf = testing::Pdf(testing::LetterDocument(pages), app.Dir());
  ASSERT_EQ(cupsd.Client("lp -d Q -o media=na_letter_8.5x11in " + Quote(pdf), &output), 0)
      << output;
  const std::vector<testing::CupsJob> jobs = cupsd.WaitForJobsToEnd(1, 120);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << cupsd.ErrorLog();
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto printed = testing::SplitPages(streams[0], true);
  ASSERT_EQ(printed.size(), 2u);
  for (size_t i = 0; i < printed.size(); ++i) {
    const auto box = testing::RenderedMarks(printed[i], "la50",
                                            printer_language::Protocol::kSixelLa50, app.Dir());
    ASSERT_TRUE(box.has_value()) << "page " << i + 1;
    const Rectangle& want = pages[i][0];
    EXPECT_TRUE(testing::AtItsPlace(*box, want.left, want.top, want.width, want.height, 0.04))
        << "page " << i + 1;
  }
}

TEST(DriverlessQueueTest, EveryDocumentOfAJobOfSeveralPrints) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("epson", "epson", listener.DeviceUri()), "");
  PrivateCupsd cupsd({}, /*system_filters=*/true);
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddEverywhereQueue("Q", app.PrinterUri("epson")), "");
  std::string output;
  // Two documents, of two pages and one: CUPS sends the printer one raster stream after another.
  const auto first = app.Dir() / "first.pdf";
  std::filesystem::rename(
      testing::Pdf(testing::LetterDocument({{{1, 1, 2, 1}}, {{4, 5, 1, 3}}}), app.Dir()), first);
  const std::string second = testing::Pdf(testing::LetterDocument({{{2, 2, 3, 3}}}), app.Dir());
  ASSERT_EQ(cupsd.Client("lp -d Q -o media=na_letter_8.5x11in " + Quote(first.string()) + " " +
                             Quote(second),
                         &output),
            0)
      << output;
  const std::vector<testing::CupsJob> jobs = cupsd.WaitForJobsToEnd(1, 120);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << cupsd.ErrorLog();
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  EXPECT_EQ(testing::SplitPages(streams[0], false).size(), 3u) << "every page of both documents";
}

}  // namespace
}  // namespace pixspool::printer_app
