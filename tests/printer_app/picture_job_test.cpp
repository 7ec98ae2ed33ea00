// JPEG, PNG and GIF pictures through the application's own fit: on each printer the picture
// fills the printable area's width with its proportions kept on paper, its marks rendered back in
// place; a JPEG job's stream byte for byte pixprint's page of it, on each printer and paper.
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
using testing::ReadFile;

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
  const auto pages = testing::SplitPages(streams[0], printer_language::IsSixel(printer.protocol));
  ASSERT_EQ(pages.size(), 1u);
  const auto box = testing::RenderedMarks(pages[0], printer.render_as, printer.protocol, app.Dir());
  ASSERT_TRUE(box.has_value());
  // A JPEG's edges blur by a pixel (0.02 inch) or so.
  EXPECT_TRUE(testing::AtItsPlace(*box, 2.25, 4.5, 4, 2, 0.06, 0.95));
  EXPECT_NEAR(box->width / box->height, 2.0, 0.06) << "the picture's proportions";
}

INSTANTIATE_TEST_SUITE_P(Printers, PictureJobTest, ::testing::ValuesIn(testing::kPagePrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

TEST_P(PictureJobTest, AJobsStreamIsPixprintsPageOfThePictureOnEachPaper) {
  // The printable area worked out once: pixprint's -s page of the picture on the system's paper
  // is what the application sends for the job on that paper (high quality: error diffusion,
  // pixprint's own default).
  const testing::PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  const std::string jpeg = testing::Picture(300, 500, 40, 60, 200, 300, true, app.Dir());
  const std::string pixprint_printer =
      printer.protocol == printer_language::Protocol::kEpsonUncorrected ? "epson" : printer.driver;
  for (const auto& [paper, media] : {std::pair{"letter", "na_letter_8.5x11in"},
                                     std::pair{"a4", "iso_a4_210x297mm"},
                                     std::pair{"legal", "na_legal_8.5x14in"}}) {
    SCOPED_TRACE(paper);
    PrinterListener listener;
    const std::string name = std::string("p") + paper;
    ASSERT_EQ(app.AddPrinter(name, printer.driver, listener.DeviceUri()), "");
    std::string out;
    ASSERT_EQ(app.Command("submit -d " + name + " -o media=" + media + " -o print-quality=5 " + Quote(jpeg), &out), 0)
        << out;
    const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
    ASSERT_EQ(streams.size(), 1u) << app.Log();
    const auto expected = app.Dir() / (name + ".pixprint");
    ASSERT_EQ(app.Shell("PAPERSIZE=" + std::string(paper) + " " + Quote(PIXPRINT_BINARY) + " -s page -p " +
                            pixprint_printer + " -o " + Quote(expected.string()) + " " + Quote(jpeg)),
              0);
    const std::string want = ReadFile(expected);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(streams[0].size(), want.size());
    EXPECT_TRUE(streams[0] == want) << "the streams differ";
  }
}

TEST(PictureJobGifTest, AGifPrintsInProportionAtItsPlace) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la100", listener.DeviceUri()), "");
  // As the JPEG above: 400 x 200, its black half 4 x 2 inches at 2.25, 4.5 on Letter.
  testing::Picture(400, 200, 100, 50, 200, 100, false, app.Dir());
  const std::string gif = (app.Dir() / "picture.gif").string();
  ASSERT_EQ(app.Shell("pamtogif -quiet " + Quote((app.Dir() / "picture.pgm").string()) + " > " + Quote(gif)), 0);
  std::string output;
  ASSERT_EQ(app.Ipptool("p", "-d filetype=image/gif -f " + Quote(gif) + " " +
                                 Quote(testing::PrintJobTest(app.Dir(), " ATTR enum print-quality 3\n")),
                        &output),
            0)
      << output;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto box = testing::RenderedMarks(streams[0], "la100",
                                          printer_language::Protocol::kSixelLa100, app.Dir());
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(testing::AtItsPlace(*box, 2.25, 4.5, 4, 2, 0.03));
}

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
    const auto box =
        testing::RenderedMarks(page, "la50", printer_language::Protocol::kSixelLa50, app.Dir());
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
