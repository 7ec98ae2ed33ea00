// JPEG and PNG pictures through the application's own fit: on each printer the picture fills the
// printable area's width with its proportions kept on paper, its marks rendered back in place.
#include "printer_app/picture_job.h"

#include <gtest/gtest.h>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;

class PictureJobTest : public ::testing::TestWithParam<testing::PrinterCase> {};

TEST_P(PictureJobTest, AJpegPrintsInProportionAtItsPlace) {
  const testing::PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", printer.driver, listener.DeviceUri()), "");
  // 400 x 200 pixels, a black half in the middle: on Letter's printable 8 x 10.5 inches it is
  // 8 x 4 inches, centred, the black 4 x 2 inches from 2 inches across and 4.25 down (paper:
  // 2.25 and 4.5).
  const std::string jpeg = testing::Picture(400, 200, 100, 50, 200, 100, true, app.Dir());
  std::string output;
  ASSERT_EQ(app.Ipptool("p",
                        "-f " + Quote(jpeg) + " " +
                            Quote(testing::PrintJobTest(
                                app.Dir(), " ATTR enum print-quality 3\n")),  // draft: threshold
                        &output),
            0)
      << output;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto pages = testing::SplitPages(streams[0], IsSixel(printer.protocol));
  ASSERT_EQ(pages.size(), 1u);
  const auto box = testing::RenderedMarks(pages[0], printer.render_as, printer.protocol, app.Dir());
  ASSERT_TRUE(box.has_value());
  // A JPEG's edges blur by a pixel (0.02 inch) or so.
  EXPECT_TRUE(testing::AtItsPlace(*box, 2.25, 4.5, 4, 2, 0.06, 0.95));
  EXPECT_NEAR(box->width / box->height, 2.0, 0.06) << "the picture's proportions";
}

INSTANTIATE_TEST_SUITE_P(Printers, PictureJobTest, ::testing::ValuesIn(testing::kPagePrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

TEST(PictureJobCopiesTest, APngPrintsOncePerCopyAndAPrinterStreamAsItIs) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la50", listener.DeviceUri()), "");
  const std::string png = testing::Picture(100, 100, 0, 0, 100, 100, false, app.Dir());
  std::string out;
  ASSERT_EQ(app.Command("submit -d p -o copies=2 -o media=na_letter_8.5x11in " + Quote(png), &out), 0)
      << out;
  std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto pages = testing::SplitPages(streams[0], true);
  ASSERT_EQ(pages.size(), 2u) << "two copies";
  for (const std::string& page : pages) {
    const auto box = testing::RenderedMarks(page, "la50", Protocol::kSixelLa50, app.Dir());
    ASSERT_TRUE(box.has_value());
    // A black square fitted to the printable width: 8 inches, at the top of 10.5 centred.
    EXPECT_TRUE(testing::AtItsPlace(*box, 0.25, 1.5, 8, 8, 0.03));
  }
  // The stream sent back as the printer's own format: the same bytes again.
  const auto stream_file = app.Dir() / "stream.sixel";
  std::ofstream(stream_file, std::ios::binary) << streams[0];
  ASSERT_EQ(app.Command("submit -d p -o document-format=" + std::string(kPrinterStreamFormat) +
                            " " + Quote(stream_file.string()),
                        &out),
            0)
      << out;
  streams = listener.WaitForConnections(2, 60);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1], streams[0]);
}

}  // namespace
}  // namespace pixspool::printer_app
