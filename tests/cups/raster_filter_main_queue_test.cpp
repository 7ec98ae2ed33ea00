// Documents through a private cupsd with CUPS's own document filters (cups-filters, Ghostscript)
// and rastertopixprint: a two-page PDF of known marks printed on the LA50 and Epson queues and
// rendered back page by page, a text file (through texttopixprint) and a JPEG, copies, a job
// cancelled while it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/page_checks.h"
#include "support/private_cupsd.h"

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::CupsJob;
using testing::MarkInches;
using testing::PrinterListener;
using testing::PrivateCupsd;
using testing::Quote;

// Two Letter pages: a 1-inch square 1.5 inches from the left and 3 from the top, then a 2 x 1
// inch bar 4 inches from the left and 6 from the top (PostScript's origin is the bottom left).
constexpr char kMarksPostScript[] =
    "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
    "newpath 108 576 moveto 72 0 rlineto 0 -72 rlineto -72 0 rlineto closepath fill showpage\n"
    "newpath 288 360 moveto 144 0 rlineto 0 -72 rlineto -144 0 rlineto closepath fill showpage\n";
// The marks on the paper, in inches from the printable area's top left (1/4 inch margins).
constexpr MarkInches kSquare{1.25, 2.75, 1, 1}, kBar{3.75, 5.75, 2, 1};

// One private cupsd for the suite: LA50 and Epson queues on loopback printers of their own.
class DocumentQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    jobs_ = 0;
    la50_ = new PrinterListener;
    epson_ = new PrinterListener;
    cupsd_ = new PrivateCupsd({PIXSPOOL_FILTER, PIXSPOOL_RASTER_FILTER, PIXSPOOL_TEXT_FILTER}, true);
    if (!cupsd_->Ok()) return;
    error_ = cupsd_->AddQueue("la50", la50_->DeviceUri(), std::string(PIXSPOOL_PPD_DIR) + "/pixla50.ppd");
    if (error_.empty())
      error_ = cupsd_->AddQueue("epson", epson_->DeviceUri(), std::string(PIXSPOOL_PPD_DIR) + "/pixeps9.ppd");
    const fs::path ps = cupsd_->Dir() / "marks.ps";
    std::ofstream(ps) << kMarksPostScript;
    pdf_ = cupsd_->Dir() / "marks.pdf";
    if (error_.empty() &&
        testing::Run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o " + Quote(pdf_.string()) + " " +
                     Quote(ps.string()) + " 2>&1; echo $?") != "0\n")
      error_ = "Ghostscript cannot make the PDF";
  }
  static void TearDownTestSuite() {
    delete cupsd_;
    delete la50_;
    delete epson_;
  }
  void SetUp() override {
    ASSERT_TRUE(cupsd_->Ok()) << cupsd_->Error();
    ASSERT_EQ(error_, "");
  }

  // Prints `file` on `queue` with lp `options`; the stream the printer received, once the job
  // has ended (completed, or cancelled when `cancelled`).
  std::string Print(const std::string& queue, const std::string& options, const fs::path& file,
                    ipp_jstate_t end = IPP_JSTATE_COMPLETED) {
    PrinterListener& printer = queue == "la50" ? *la50_ : *epson_;
    const size_t before = printer.Connections().size();
    std::string said;
    EXPECT_EQ(cupsd_->Client("lp -d " + queue + " " + options + " " + Quote(file.string()), &said), 0) << said;
    const std::vector<CupsJob> jobs = cupsd_->WaitForJobsToEnd(++jobs_);
    EXPECT_EQ(jobs.back().state, end) << cupsd_->ErrorLog();
    const std::vector<std::string> received = printer.WaitForConnections(before + 1, 60);
    return received.size() > before ? received[before] : "";
  }

  static PrivateCupsd* cupsd_;
  static PrinterListener *la50_, *epson_;
  static std::string error_;
  static fs::path pdf_;
  static size_t jobs_;
  testing::TempDir scratch_;
};

PrivateCupsd* DocumentQueueTest::cupsd_ = nullptr;
PrinterListener* DocumentQueueTest::la50_ = nullptr;
PrinterListener* DocumentQueueTest::epson_ = nullptr;
std::string DocumentQueueTest::error_;
fs::path DocumentQueueTest::pdf_;
size_t DocumentQueueTest::jobs_ = 0;

TEST_F(DocumentQueueTest, APdfPrintsItsMarksPageByPage) {
  for (const char* printer : {"la50", "epson"}) {
    SCOPED_TRACE(printer);
    const std::string stream = Print(printer, "", pdf_);
    const bool sixel = std::string(printer) == "la50";
    const std::vector<std::string> pages = testing::SplitPages(stream, sixel);
    ASSERT_EQ(pages.size(), 2u) << cupsd_->ErrorLog();
    if (sixel) {
      EXPECT_EQ(stream.substr(stream.size() - 3), "\x1b\\\f") << "text mode at the end";
    }
    const double ppi = testing::RenderedPixelsPerInch(printer);
    const double tolerance = 1.5 / 72;
    for (int page = 0; page < 2; ++page) {
      const testing::DotImage paper = testing::RenderedPage(pages[page], printer, scratch_.path());
      testing::ExpectMarkNear(testing::MarkIn(paper, ppi, 0, 0, 1 << 20, 1 << 20), page == 0 ? kSquare : kBar,
                              tolerance, "page " + std::to_string(page + 1));
    }
  }
}

TEST_F(DocumentQueueTest, CopiesAreCollated) {
  const std::vector<std::string> pages = testing::SplitPages(Print("la50", "-n 2 -o collate=true", pdf_), true);
  ASSERT_EQ(pages.size(), 4u) << cupsd_->ErrorLog();
  EXPECT_EQ(pages[2], pages[0]);
  EXPECT_EQ(pages[3], pages[1]);
  EXPECT_NE(pages[0], pages[1]);
}

TEST_F(DocumentQueueTest, TextAndAPhotoPrint) {
  const fs::path text = scratch_.path() / "notes.txt";
  {
    std::ofstream out(text);
    for (int line = 1; line <= 80; ++line) out << "Line " << line << " of a plain text file for the LA50.\n";
  }
  const std::vector<std::string> text_pages = testing::SplitPages(Print("la50", "", text), true);
  ASSERT_GE(text_pages.size(), 1u) << cupsd_->ErrorLog();
  const double ppi = testing::RenderedPixelsPerInch("la50");
  const MarkInches printed = testing::MarkIn(testing::RenderedPage(text_pages[0], "la50", scratch_.path()), ppi, 0,
                                             0, 1 << 20, 1 << 20);
  EXPECT_GT(printed.width, 3.0) << "a page of lines of text";
  EXPECT_GT(printed.height, 5.0);

  // A photo-like JPEG: a dark disc on a light grey ground, through CUPS's image rasteriser.
  const fs::path pgm = scratch_.path() / "photo.pgm", jpeg = scratch_.path() / "photo.jpg";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n600 400\n255\n";
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x)
        out.put(static_cast<char>((x - 300) * (x - 300) + (y - 200) * (y - 200) < 150 * 150 ? 40 : 220));
  }
  ASSERT_EQ(testing::Run("cjpeg -quality 90 " + Quote(pgm.string()) + " >" + Quote(jpeg.string()) + "; echo $?"), "0\n");
  const std::vector<std::string> photo = testing::SplitPages(Print("epson", "", jpeg), false);
  ASSERT_EQ(photo.size(), 1u) << cupsd_->ErrorLog();
  const testing::DotImage paper = testing::RenderedPage(photo[0], "epson", scratch_.path());
  const MarkInches disc = testing::MarkIn(paper, testing::RenderedPixelsPerInch("epson"), 0, 0, 1 << 20, 1 << 20);
  EXPECT_GT(disc.width, 1.0) << "the photo printed";
}

TEST_F(DocumentQueueTest, ACancelledJobLeavesAWellEndedStream) {
  // A long document, cancelled as soon as the printer takes its first bytes.
  const fs::path ps = scratch_.path() / "long.ps", pdf = scratch_.path() / "long.pdf";
  {
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
    for (int page = 0; page < 200; ++page)
      out << "0 1 40 { /i exch def newpath 36 i 18 mul add 36 moveto 540 720 rlineto 0.5 setgray 9 setlinewidth stroke } for showpage\n";
  }
  ASSERT_EQ(testing::Run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o " + Quote(pdf.string()) + " " +
                         Quote(ps.string()) + " 2>&1; echo $?"),
            "0\n");
  const size_t before = la50_->Connections().size();
  std::string said;
  ASSERT_EQ(cupsd_->Client("lp -d la50 " + Quote(pdf.string()), &said), 0) << said;
  ++jobs_;
  for (int wait = 0; wait < 3000 && la50_->Accepted() <= before; ++wait) usleep(10000);
  ASSERT_EQ(cupsd_->Client("cancel -a la50", &said), 0) << said;
  const std::vector<CupsJob> jobs = cupsd_->WaitForJobsToEnd(jobs_);
  const std::vector<std::string> received = la50_->WaitForConnections(before + 1, 60);
  ASSERT_GT(received.size(), before);
  const std::string& stream = received[before];
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream.substr(stream.size() - 3), "\x1b\\\f") << "the printer is back in text mode";
  EXPECT_EQ(stream.find("\x1bPq", stream.rfind("\x1b\\")), std::string::npos) << "no graphics left open";
  EXPECT_LT(testing::SplitPages(stream, true).size(), 200u) << "the job was cut short";
}

}  // namespace
}  // namespace pixspool
